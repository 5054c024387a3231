#include "platform/host_options.h"

#include <cerrno>
#include <cstdlib>

namespace platform {

namespace {

// The value of an option that takes one: the next argument, or after '=' in --name=value.
bool TakeValue(int argc, char** argv, int& i, const char* inlineValue, const std::string& name,
               std::string& value, std::string& error) {
  if (inlineValue != nullptr) {
    value = inlineValue;
  } else if (i + 1 < argc) {
    value = argv[++i];
  } else {
    error = "option " + name + " needs a value";
    return false;
  }
  if (value.empty()) {
    error = "option " + name + " needs a non-empty value";
    return false;
  }
  return true;
}

}  // namespace

bool ParseHostOptions(int argc, char** argv, HostOptions& options, std::string& error) {
  options = HostOptions{};
  bool rest = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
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
    if (const size_t equals = argument.find('=');
        argument.rfind("--", 0) == 0 && equals != std::string::npos) {
      name = argument.substr(0, equals);
      inlineValue = argv[i] + equals + 1;
    }
    const bool takesValue = name == "--script" || name == "--screenshot" || name == "--scale";
    if (inlineValue != nullptr && !takesValue) {
      error = "option " + name + " takes no value";
      return false;
    }
    if (name == "--headless") {
      options.headless = true;
    } else if (name == "--fullscreen") {
      options.fullscreen = true;
    } else if (name == "--help" || name == "-h") {
      options.help = true;
    } else if (name == "--script") {
      if (!TakeValue(argc, argv, i, inlineValue, name, options.script, error)) return false;
    } else if (name == "--screenshot") {
      if (!TakeValue(argc, argv, i, inlineValue, name, options.screenshot, error)) return false;
    } else if (name == "--scale") {
      std::string value;
      if (!TakeValue(argc, argv, i, inlineValue, name, value, error)) return false;
      char* end = nullptr;
      errno = 0;
      const long scale = std::strtol(value.c_str(), &end, 10);
      if (errno != 0 || *end != 0 || value[0] == '-' || value[0] == '+' || value[0] == ' ' ||
          scale < 1 || scale > 8) {
        error = "option --scale needs a whole number from 1 to 8, not '" + value + "'";
        return false;
      }
      options.scale = static_cast<int>(scale);
    } else if (argument.rfind("-", 0) == 0) {
      error = "unknown option '" + name + "'";
      return false;
    } else {
      error = "unexpected argument '" + argument + "' (the game's own arguments follow --)";
      return false;
    }
  }
  if (!options.script.empty() && !options.headless) {
    error = "option --script needs --headless";
    return false;
  }
  return true;
}

}  // namespace platform
