// The core's folder and the log's on POSIX: the loader knows which file holds our code.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/host/linux/log_folder.h"
#include "platform/libretro/core_folder.h"

namespace platform::libretro {

std::string CoreFolder() {
  Dl_info info{};
  // An address inside this library makes dladdr name the library, not the frontend's program; 0
  // means failure here.
  if (dladdr(reinterpret_cast<void*>(&CoreFolder), &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  std::error_code error;
  // The loader's name can be relative; it is resolved against the current folder of this moment.
  const std::filesystem::path file = std::filesystem::absolute(info.dli_fname, error);
  if (error) return {};
  return file.parent_path().string();
}

bool MakeFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // create_directories also returns false for a folder that already exists, so only this check
  // decides.
  return std::filesystem::is_directory(folder, error);
}

bool KeepLogInFolder(const std::string& folder, std::string& cause) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    cause = std::strerror(errno);
    return false;
  }
  // The descriptor is left open here, handed over with the folder's name.
  host::KeepLogIn(fd, folder);
  return true;
}

void KeepNoLogFile(const std::string& cause) { host::KeepNoLog("the frontend's folders", cause); }

}  // namespace platform::libretro
