// What the platform core needs of the operating system and of the libraries it stands on: the
// core itself is standard C++ only. One implementation per host (host/posix/ for Linux and
// other POSIX systems) or per library (the file is named after the library it uses).
#pragma once

#include <cstdint>
#include <string>

namespace platform::host {

// The running executable's resolved path, in the host's spelling (UTF-8, '/'); empty when the
// host will not say.
std::string ExecutablePath();

// Writes width x height 8-bit RGB pixels (rows of width * 3 bytes, top first) as a PNG file;
// false with a message naming the file when it cannot be written.
bool WritePng(const std::string& path, const uint8_t* rgb, int width, int height,
              std::string& error);

}  // namespace platform::host
