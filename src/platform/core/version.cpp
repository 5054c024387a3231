// --version: the program's name, its version (the CMake project's) and the target it was built
// for, named as its downloads are.
#include <string>

#include "platform/host_options.h"

#ifndef TANVEK_VERSION
#error "TANVEK_VERSION must be defined by the build"
#endif

namespace platform {

namespace {

constexpr const char* kSystem =
#if defined(__EMSCRIPTEN__)
    "web";
#elif defined(_WIN32)
    "windows";
#elif defined(__linux__)
    "linux";
#else
    "unknown";
#endif

constexpr const char* kMachine =
#if defined(__EMSCRIPTEN__)
    "wasm32";
#elif defined(__x86_64__) || defined(_M_X64)
    "x86_64";
#elif defined(__i386__) || defined(_M_IX86)
    "i386";
#elif defined(__aarch64__)
    "aarch64";
#elif defined(__arm__) && defined(__ARM_PCS_VFP)
        "armhf";
#elif defined(__arm__)
        "armel";
#else
        "unknown";
#endif

}  // namespace

std::string VersionText() {
  return std::string("tanvek ") + TANVEK_VERSION + " (" + kSystem + "-" + kMachine + ")\n";
}

std::string WriterName() {
  return std::string("tanvek ") + TANVEK_VERSION + " " + kSystem + "-" + kMachine;
}

}  // namespace platform
