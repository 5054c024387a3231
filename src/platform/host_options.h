// Options of the host program, read by main() before WinMain. The game reads no command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct HostOptions {
  bool headless = false;    // no window: virtual clock, scripted input, captured frames
  std::string script;       // headless input script (see README)
  std::string screenshot;   // write the last frame shown, in landscape, as PNG at exit
  std::string record;       // write a recording of the run
  std::string replay;       // play a recording
  std::string frameHashes;  // write the hash of every presented frame
  int scale = 0;            // window scale; 0 picks the largest that fits (at most 4)
  bool fullscreen = false;
  bool help = false;
  bool version = false;
  std::string commandLine;  // the arguments after "--", joined by spaces, for WinMain
};

// Parses argv; on a bad option returns false and sets error to one line naming it.
bool ParseHostOptions(int argc, char** argv, HostOptions& options, std::string& error);

// The table of options, as --help and the README list them.
struct HostOptionHelp {
  const char* name;   // "--scale"
  const char* value;  // the value's placeholder, "N", or null for a flag
  const char* help;
};
std::vector<HostOptionHelp> HostOptionTable();

// The usage text of --help, made from that table.
std::string HostUsage();

// What --version prints: the name, the version and the target, one line.
std::string VersionText();

}  // namespace platform
