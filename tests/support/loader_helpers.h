// Shared helpers of the loader tests: platform paths (their folders are test_support::TempDir).
#pragma once

#include <string>

#include "platform/core/paths.h"
#include "temp_dir.h"

namespace loader_test {

// The platform's form of a host path, as the game builds it from its module directory.
inline std::u16string Wide(const std::string& hostPath) { return platform::PlatformPath(hostPath); }

}  // namespace loader_test
