// The game in its build folder: log.txt lands in the current folder, where the log opens it.
#include "platform/log_place.h"

namespace platform {

void PlaceLog() {}

}  // namespace platform
