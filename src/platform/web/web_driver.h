// The browser's driver: the game on a page's canvas, with the page's pointer (mouse, pen,
// touch), keys, focus and visibility as Win32 messages, and the page's clock as the tick count.
#pragma once

#include <memory>
#include <string>

#include "platform/driver.h"
#include "platform/host_options.h"

namespace platform {

// Null, with error set to one line, when the runtime has no page to draw in (under node).
std::unique_ptr<Driver> CreateWebDriver(const HostOptions& options, std::string& error);

}  // namespace platform
