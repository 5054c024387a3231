// The name of a single-instance claim, the same on every host.
#include <cstdio>
#include <string>

#include "platform/host/host.h"

namespace platform::host {

namespace {

constexpr size_t kMaxNamePart = 40;

void Sanitise(const std::u16string& text, std::string& out) {
  size_t kept = 0;
  for (char16_t c : text) {
    if (kept++ == kMaxNamePart) break;
    const bool plain = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                       (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
    out += plain ? static_cast<char>(c) : '_';
  }
}

}  // namespace

std::string InstanceName(const std::u16string& className, const std::u16string& windowName,
                         const std::string& scope) {
  // FNV-1a over both texts with a zero unit between them, which neither text can hold.
  uint32_t hash = 2166136261u;
  auto mix = [&hash](char16_t c) {
    hash = (hash ^ (c & 0xFFu)) * 16777619u;
    hash = (hash ^ (c >> 8)) * 16777619u;
  };
  for (char16_t c : className) mix(c);
  mix(0);
  for (char16_t c : windowName) mix(c);
  std::string name = scope.empty() ? "tanvek-" : "tanvek-" + scope + "-";
  Sanitise(className, name);
  name += '_';
  Sanitise(windowName, name);
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "-%08x", static_cast<unsigned>(hash));
  return name + suffix;
}

}  // namespace platform::host
