// The installed game keeps its log in the player's state folder (see state_folder.h).
//
// The log opens "log.txt" in the current folder on its first write and keeps the stream until
// the end. So the folder is entered only for that first, empty write, and the current folder is
// given back at once: the log is open (and emptied, as each run begins it) in the state folder,
// and every other relative file name still means the folder the player started the game in.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "log/log.h"
#include "platform/log_place.h"
#include "platform/state_folder.h"

namespace platform {

namespace {

// Whether the log can be written in folder; false with the reason when it cannot.
bool CanWriteLog(const std::string& folder, std::string& error) {
  const std::string path = folder + "/log.txt";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  if (!regular) error = path + " is not a regular file";
  return regular;
}

}  // namespace

// Departure: the original wrote log.txt in the root folder; installed, it goes to the state folder.
void PlaceLog() {
  std::string folder;
  std::string error;
  const int here = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (here < 0) {
    error = std::string("cannot open the current folder: ") + std::strerror(errno);
  } else if (MakeStateFolder(folder, error) && CanWriteLog(folder, error)) {
    if (chdir(folder.c_str()) != 0) {
      error = "cannot enter " + folder + ": " + std::strerror(errno);
    } else {
      LogText("");
      if (fchdir(here) != 0) {
        std::fprintf(stderr, "tanvek: cannot return to the current folder: %s\n",
                     std::strerror(errno));
      }
      close(here);
      return;
    }
  }
  if (here >= 0) close(here);
  std::fprintf(stderr, "tanvek: %s; the log goes to log.txt in the current folder\n",
               error.c_str());
}

}  // namespace platform
