// Creating the log in the browser: the page's file system is the page's own, with no other user
// to plant a link or a FIFO in it, and the page makes log.txt a device that hands each line to
// the browser's console. So the file is opened as it is, whatever it is; and a page runs one
// game, so no other run holds it.
#include <cstdio>
#include <string>

#include "platform/files.h"

namespace platform {

std::FILE* CreateLogFile(const char* name, std::string& path, std::string& cause) {
  path = name;
  std::FILE* file = std::fopen(name, "w");
  if (file == nullptr) cause = "it cannot be opened";
  return file;
}

}  // namespace platform
