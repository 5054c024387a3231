// Conversions between the platform's wide paths (UTF-16, backslash separators) and the host's
// (UTF-8, slash separators). Internal to the platform layer.
#pragma once

#include <string>

#include "platform/wince.h"

namespace platform {

std::string ToUtf8(const WCHAR* text);
std::u16string FromUtf8(const std::string& text);

// A platform path as the host opens it: UTF-8, backslashes turned into slashes.
std::string HostPath(const WCHAR* path);
// A host path as the platform shows it: UTF-16, slashes turned into backslashes.
std::u16string PlatformPath(const std::string& hostPath);

}  // namespace platform
