// Not a Windows CE service: creating the diagnostic log's file, where the platform keeps it, in
// a way that no other user of a shared folder can turn against the player and that never takes
// the log of a game still running.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

// Creates the log's file, or empties it, to write it from the start. The file is name in the
// folder the platform keeps the log in (the current folder, unless the program was built to keep
// it elsewhere), and it stays held for as long as the stream is open: while another run of the
// game holds it, the file is name with "-second-start" before its extension instead, beside it,
// so that a second start never empties the log of the game that is running. Never through a
// symbolic link, without waiting (a FIFO would block), and only when what opened is a regular
// file. path is the file meant, as the player would name it (for messages). Null, with cause
// saying why in a few words ("it is a symbolic link", "it is a folder", ...), otherwise.
std::FILE* CreateLogFile(const char* name, std::string& path, std::string& cause);

// name with "-second-start" before its extension: "log-second-start.txt" for "log.txt".
std::string SecondStartName(const std::string& name);

}  // namespace platform
