// The installed game keeps its log in the player's state folder (see state_folder.h).
//
// The folder is made and opened before WinMain, and the log's file is created in the open folder
// (files.h's CreateLogFile): the current folder stays the one the player started the game in, so
// every other relative file name still means what it says. When the folder cannot be used, the
// game keeps no log: any other place, such as the current folder, may hold a file of the
// player's called log.txt.
#include <string>

#include "platform/host/linux/log_folder.h"
#include "platform/log_place.h"
#include "platform/state_folder.h"

namespace platform {

// Departure: the original wrote log.txt in the root folder; installed, it goes to the state folder.
// Only a folder of the player's own is used; without one no log is kept, rather than a log.txt
// written wherever a file of the player's might have that name.
void PlaceLog() {
  std::string folder;
  std::string error;
  const int fd = OpenStateFolder(folder, error);
  if (fd >= 0) {
    host::KeepLogIn(fd, folder);
  } else {
    // The log says so on standard error, once, when it first tries to write.
    host::KeepNoLog(folder.empty() ? "~/.local/state/tanvek" : folder, error + "; no log is kept");
  }
}

}  // namespace platform
