// The name of the log a second start writes beside the running game's (files.h).
#include <string>

#include "platform/files.h"

namespace platform {

std::string SecondStartName(const std::string& name) {
  const size_t dot = name.rfind('.');
  const size_t slash = name.find_last_of("/\\");
  // A dot that starts the name, or one in a folder's name, is no extension.
  const bool extension =
      dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
  if (!extension) return name + "-second-start";
  return name.substr(0, dot) + "-second-start" + name.substr(dot);
}

}  // namespace platform
