// Options of the host program, read by main() before WinMain. The game reads no command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct HostOptions {
  bool headless = false;     // no window: virtual clock, scripted input, captured frames
  std::string script;        // headless input script (see docs/scripts.md)
  std::string screenshot;    // write the last frame shown, in landscape, as PNG at exit
  std::string record;        // write a recording of the run
  std::string replay;        // play a recording
  std::string frameHashes;   // write the hash of every presented frame
  int scale = 0;             // window scale; 0 picks the largest that fits (at most 4)
  uint64_t maxDuration = 0;  // seconds of virtual time a recording or script may last; 0: any
  bool verify = false;       // replay each of files headless and report what it reached
  bool json = false;         // with verify: the reports as JSON, one object a line
  bool fullscreen = false;
  bool help = false;
  bool version = false;
  // The file names given without an option, in order.
  std::vector<std::string> files;
  std::string commandLine;  // the arguments after "--", joined by spaces, for WinMain
};

// Parses argv; on a bad option returns false and sets error to one line naming it.
bool ParseHostOptions(int argc, char** argv, HostOptions& options, std::string& error);

// The table of options, as --help and docs/options.md list them.
struct HostOptionHelp {
  const char* name;   // "--scale"
  const char* value;  // the value's placeholder, "N", or null for a flag
  const char* help;
};
std::vector<HostOptionHelp> HostOptionTable();

// The usage text of --help, made from that table.
std::string HostUsage();

// The longest --max-duration takes: as long as a recording may be.
constexpr uint64_t kMaxDurationSeconds = 366ull * 24 * 60 * 60;

// Empty when a run of this many milliseconds of virtual time is within --max-duration; else one
// line naming the input that says how long it lasts (what: "a recording of", "a run of up to").
std::string BeyondMaxDuration(const HostOptions& options, const std::string& name, const char* what,
                              uint64_t milliseconds);

// What --version prints: the name, the version and the target, one line.
std::string VersionText();
// The same as a recording names the program that wrote it: "tanvek 1.2.0 linux-x86_64".
std::string WriterName();

}  // namespace platform
