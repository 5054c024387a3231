// Not a Windows CE service: creating a file to write, for the diagnostic log, in a way no other
// user of a shared folder can turn against the player.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

// Creates the file, or empties it, to write it from the start: never through a symbolic link,
// without waiting (a FIFO would block), and only when what opened is a regular file. Null, with
// cause saying why in a few words ("it is a symbolic link", "it is a folder", ...), otherwise.
std::FILE* CreateRegularFile(const char* name, std::string& cause);

}  // namespace platform
