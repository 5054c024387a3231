// The desktop driver: a real window over SDL2, showing the native portrait screen in
// landscape, scaled by a whole number, with mouse, touch, keys and focus as Win32 messages.
#pragma once

#include <memory>
#include <string>

#include "platform/driver.h"
#include "platform/host_options.h"

namespace platform {

// Null, with error set to one line, when no window can be opened (no display server).
std::unique_ptr<Driver> CreateSdlDriver(const HostOptions& options, std::string& error);

}  // namespace platform
