// The executable's path on Windows: GetModuleFileNameW of the process, in UTF-8 with '/'
// between folders, the spelling the core turns back into the platform's.
#include <string>

#include "platform/host/host.h"
#include "platform/host/win32/api.h"

namespace platform::host {

std::string ExecutablePath() { return win32::ModuleFileName(); }

}  // namespace platform::host
