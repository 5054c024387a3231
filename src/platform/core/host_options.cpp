/*
 * Turns the command line into a HostOptions and produces the help text, both from one static table
 * of options. ParseHostOptions walks the arguments once, looks each up with Find, and stores flags
 * and text through the member pointers in the table row; the two numeric options go through
 * parsers of their own. Only after the last argument does CheckCombination judge the set as a
 * whole, so the order of options on the command line does not matter. Failures return false with a
 * message in error, and nothing here prints or exits.
 */
#include "platform/host_options.h"

#include <algorithm>
#include <sstream>

#include "platform/core/text_input.h"

namespace platform {

namespace {

// The parser and its error message follow this constant, but the help text of --scale spells out
// "1 to 8" itself, so change both together.
constexpr int kMaxScale = 8;

// The one table of options: the parser, --help and the list in docs/options.md all follow it.
struct Option {
  const char* name;
  const char* value;  // the value's placeholder, or null for a flag
  const char* help;
  // A row that takes a value but has null here needs its own branch in ParseHostOptions; without
  // one its value falls through to ParseScale.
  std::string HostOptions::*text;  // where a text value goes, or null
  // Must be set whenever value is null: the parser writes through it without a check.
  bool HostOptions::*flag;         // where a flag goes, or null
};

const Option kOptions[] = {
    {"--scale", "N",
     "window scale, a whole number from 1 to 8 (default: the largest that fits the desktop, at "
     "most 4)",
     nullptr, nullptr},
    {"--fullscreen", nullptr, "start full screen", nullptr, &HostOptions::fullscreen},
    {"--screenshot", "FILE",
     "at exit, write the last frame shown, as the player sees it, to FILE (PNG; - for standard "
     "output)",
     &HostOptions::screenshot, nullptr},
    {"--headless", nullptr, "no window: a virtual clock and input from a script or a recording",
     nullptr, &HostOptions::headless},
    {"--script", "FILE", "the headless input script (needs --headless)", &HostOptions::script,
     nullptr},
    {"--record", "FILE",
     "write a recording of the run to FILE (- for standard output), or to a new date-stamped "
     "FILE/tanvek-DATE-TIME.tanvek when FILE is a folder",
     &HostOptions::record, nullptr},
    {"--replay", "FILE",
     "play the recording in FILE again (in a window at its pace, showing its last frame until the "
     "window is closed; headless as fast as it goes); a recording named alone plays so too",
     &HostOptions::replay, nullptr},
    {"--verify", nullptr,
     "replay each recording named after the options headless, as fast as it goes, and report "
     "its format, writer, duration, each game's distance, the best and how it ended; exit code 2 "
     "for a damaged file, 3 for a run that left its recording",
     nullptr, &HostOptions::verify},
    {"--json", nullptr, "with --verify: each report as one JSON object on one line", nullptr,
     &HostOptions::json},
    {"--max-duration", "SECONDS",
     "refuse a recording or script whose run lasts more than SECONDS seconds of virtual time (a "
     "whole number)",
     nullptr, nullptr},
    {"--frame-hashes", "FILE",
     "write the hash of every presented frame to FILE, one line per frame (- for standard "
     "output)",
     &HostOptions::frameHashes, nullptr},
    {"--help", nullptr, "the options", nullptr, &HostOptions::help},
    {"--version", nullptr, "the name, the version and the target", nullptr, &HostOptions::version},
};

// Matches the whole name, dashes included, and returns a pointer into the static table, or null
// for a name it does not hold.
const Option* Find(const std::string& name) {
  for (const Option& option : kOptions) {
    if (name == option.name) return &option;
  }
  // The short form has no row, so it is not listed in the help; the recursion ends at once because
  // "--help" is in the table.
  return name == "-h" ? Find("--help") : nullptr;
}

// The value of an option that takes one: the next argument, or after '=' in --name=value.
bool TakeValue(int argc, char** argv, int& i, const char* inlineValue, const std::string& name,
               std::string& value, std::string& error) {
  if (inlineValue != nullptr) {
    value = inlineValue;
  } else if (i + 1 < argc) {
    // Moves the caller's loop index too, so the value is not parsed again as an argument. Whatever
    // comes next is taken, even if it starts with a dash.
    value = argv[++i];
  } else {
    error = "option " + name + " needs a value";
    return false;
  }
  // Catches both "--record=" and an empty next argument. CheckCombination reads an empty string as
  // "option not given", so an empty value would otherwise go unnoticed.
  if (value.empty()) {
    error = "option " + name + " needs a non-empty value";
    return false;
  }
  return true;
}

bool ParseScale(const std::string& value, int& scale, std::string& error) {
  uint64_t parsed = 0;
  // The limit passed in is only an upper one, so 0 needs its own test.
  if (!ParseUnsigned(value, kMaxScale, parsed) || parsed < 1) {
    error = "option --scale needs a whole number from 1 to " + std::to_string(kMaxScale) +
            ", not '" + Shown(value) + "'";
    return false;
  }
  scale = static_cast<int>(parsed);
  return true;
}

bool ParseMaxDuration(const std::string& value, uint64_t& seconds, std::string& error) {
  uint64_t parsed = 0;
  // Zero is refused because BeyondMaxDuration reads a maxDuration of 0 as no limit.
  if (!ParseUnsigned(value, kMaxDurationSeconds, parsed) || parsed < 1) {
    error = "option --max-duration needs a whole number of seconds from 1 to " +
            std::to_string(kMaxDurationSeconds) + ", not '" + Shown(value) + "'";
    return false;
  }
  seconds = parsed;
  return true;
}

// Options that cannot go together, or need another.
bool CheckCombination(HostOptions& options, std::string& error) {
  // A recording named alone plays as --replay would: what opening the file does.
  if (options.files.size() == 1 && !options.verify && options.replay.empty() &&
      options.record.empty() && options.script.empty()) {
    // Moving the name over lets every check below treat the run as a --replay, and leaves files
    // empty for the next test.
    options.replay = options.files.front();
    options.files.clear();
  }
  // Reached with two or more names, or with one name beside --replay, --record or --script.
  if (!options.files.empty() && !options.verify) {
    error = "unexpected argument '" + Shown(options.files.front()) +
            "' (the game's own arguments follow --)";
    return false;
  }
  if (options.verify) {
    if (options.files.empty()) {
      error = "option --verify needs the recordings to check";
      return false;
    }
    if (!options.replay.empty() || !options.record.empty() || !options.script.empty() ||
        !options.screenshot.empty() || !options.frameHashes.empty() || options.fullscreen) {
      error =
          "option --verify goes with --json and --max-duration alone: it replays headless and "
          "writes only its reports";
      return false;
    }
  } else if (options.json) {
    error = "option --json needs --verify";
    return false;
  }
  if (!options.script.empty() && !options.headless) {
    error = "option --script needs --headless";
    return false;
  }
  if (!options.replay.empty() && !options.record.empty()) {
    error = "options --replay and --record cannot go together";
    return false;
  }
  // Two streams on standard output would be one file no reader could take apart.
  const int onStandardOutput =
      (options.screenshot == "-") + (options.record == "-") + (options.frameHashes == "-");
  // Each comparison adds 0 or 1: "--record - --screenshot -" gives 2 and is refused.
  if (onStandardOutput > 1) {
    error =
        "only one of --screenshot, --record and --frame-hashes can write to standard output (-)";
    return false;
  }
  if (!options.replay.empty() && !options.script.empty()) {
    error =
        "options --replay and --script cannot go together: a replay takes its input from "
        "the recording";
    return false;
  }
  return true;
}

}  // namespace

// Starts from a fresh HostOptions and stops at the first fault, so after a false return options
// may be partly filled.
bool ParseHostOptions(int argc, char** argv, HostOptions& options, std::string& error) {
  options = HostOptions{};
  bool rest = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // Everything after the first "--" is joined with single spaces, a later "--" included: "-- -x
    // 3" gives "-x 3".
    if (rest) {
      if (!options.commandLine.empty()) options.commandLine += ' ';
      options.commandLine += argument;
      continue;
    }
    if (argument == "--") {
      rest = true;
      continue;
    }
    std::string name = argument;
    const char* inlineValue = nullptr;
    // Only arguments that begin with "--" are split, so a recording named "a=b" stays whole. The
    // first '=' counts: "--record=a=b" gives the name "--record" and the value "a=b".
    if (const size_t equals = argument.find('=');
        argument.rfind("--", 0) == 0 && equals != std::string::npos) {
      name = argument.substr(0, equals);
      // Points into argv rather than into a temporary string, so it stays valid for TakeValue.
      inlineValue = argv[i] + equals + 1;
    }
    const Option* option = Find(name);
    if (option == nullptr) {
      // A lone "-" is not an option; it goes on as a file name.
      if (argument.rfind("-", 0) == 0 && argument != "-") {
        error = "unknown option '" + Shown(name) + "'";
        return false;
      }
      options.files.push_back(argument);
      continue;
    }
    if (option->value == nullptr) {
      if (inlineValue != nullptr) {
        error = "option " + name + " takes no value";
        return false;
      }
      options.*(option->flag) = true;
      continue;
    }
    std::string value;
    if (!TakeValue(argc, argv, i, inlineValue, name, value, error)) return false;
    if (option->text != nullptr) {
      // A repeated option overwrites the earlier value, so the last one wins.
      options.*(option->text) = value;
    } else if (name == "--max-duration") {
      if (!ParseMaxDuration(value, options.maxDuration, error)) return false;
    } else if (!ParseScale(value, options.scale, error)) {
      return false;
    }
  }
  return CheckCombination(options, error);
}

std::string BeyondMaxDuration(const HostOptions& options, const std::string& name, const char* what,
                              uint64_t milliseconds) {
  // An empty result means the run is within the limit; a run of exactly the limit still passes.
  if (options.maxDuration == 0 || milliseconds <= options.maxDuration * 1000) return {};
  // Whole seconds, rounded up, so that the figure shown is always above the limit.
  const uint64_t seconds = milliseconds / 1000 + (milliseconds % 1000 != 0 ? 1 : 0);
  return name + ": " + what + " " + std::to_string(seconds) +
         " s of virtual time, longer than --max-duration " + std::to_string(options.maxDuration) +
         " allows";
}

std::vector<HostOptionHelp> HostOptionTable() {
  std::vector<HostOptionHelp> table;
  for (const Option& option : kOptions) table.push_back({option.name, option.value, option.help});
  return table;
}

std::string HostUsage() {
  // Each option's help wraps under itself, to keep within a terminal's 80 columns.
  constexpr size_t kColumn = 24;
  // One less than the terminal's width, so the last column stays free.
  constexpr size_t kWidth = 79;
  std::string usage =
      "usage: tanvek [OPTION]... [-- GAME-ARGUMENTS]\n       tanvek [OPTION]... RECORDING\n"
      "       tanvek --verify [--json] RECORDING...\n";
  for (const Option& option : kOptions) {
    std::string line = std::string("  ") + option.name;
    if (option.value != nullptr) line += std::string(" ") + option.value;
    // At least two spaces part the option from its help. "  --max-duration SECONDS" is already 24
    // characters long, so its help starts at 26 while its wrapped lines start at 24.
    line.resize(std::max(line.size() + 2, kColumn), ' ');
    std::string word;
    std::istringstream words(option.help);
    bool first = true;
    while (words >> word) {
      // The 1 is the space before the word: after 74 characters a word of 4 still fits, one of 5
      // wraps. The test on first keeps an overlong word from leaving a line without help text
      // before it.
      if (!first && line.size() + 1 + word.size() > kWidth) {
        usage += line + "\n";
        line.assign(kColumn, ' ');
        first = true;
      }
      if (!first) line += ' ';
      line += word;
      first = false;
    }
    // The loop writes a line only when it wraps, so the last one is still pending here.
    usage += line + "\n";
  }
  // The pad's mapping in brief (platform/input.h holds it, docs/gamepad.md tells it whole).
  usage +=
      "\nA game pad plays: A or the right trigger held climbs, let go sinks.\n"
      "On the menu A or Start starts a new game, Back quits.\n";
  return usage;
}

}  // namespace platform
