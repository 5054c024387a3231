/*
 * Checks how the host's command line becomes a HostOptions, which command lines are refused and
 * with what message, and when a run counts as too long. The parsing tests build an argv from
 * strings, then look at the filled options or at the whole error text, so a reworded message has
 * to be changed here too. Another test holds the option table against the help text and the
 * options document, so an option added to the table needs its row there.
 */
#include "platform/host_options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {

using platform::HostOptions;

// The strings are taken by value because argv needs writable characters. The program name goes in
// before any pointer is taken, since the insertion may move the strings. argc leaves out the
// closing null: {"--help"} gives argc 2 and three argv entries.
bool Parse(std::vector<std::string> args, HostOptions& options, std::string& error) {
  args.insert(args.begin(), "tanvek");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return platform::ParseHostOptions(static_cast<int>(args.size()), argv.data(), options, error);
}

TEST(HostOptions, GoodCommandLines) {
  // One object serves all the calls below, so parsing has to start from the defaults: headless is
  // set by the second call and must be false again after --scale=8, and replay must be empty again
  // under --verify.
  HostOptions o;
  std::string error;
  ASSERT_TRUE(Parse({}, o, error));
  EXPECT_FALSE(o.headless);
  // Zero stands for no scale given; it lies outside the accepted 1 to 8, so the two cannot be
  // confused.
  EXPECT_EQ(o.scale, 0);
  EXPECT_TRUE(o.script.empty());

  ASSERT_TRUE(Parse(
      {"--headless", "--script", "in.txt", "--screenshot=out.png", "--scale", "3", "--fullscreen"},
      o, error))
      << error;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.script, "in.txt");
  EXPECT_EQ(o.screenshot, "out.png");
  EXPECT_EQ(o.scale, 3);
  EXPECT_TRUE(o.fullscreen);
  EXPECT_FALSE(o.help);

  ASSERT_TRUE(Parse({"--help"}, o, error));
  EXPECT_TRUE(o.help);
  ASSERT_TRUE(Parse({"--scale=8", "--", "--headless", "x y"}, o, error));
  EXPECT_EQ(o.scale, 8);
  EXPECT_FALSE(o.headless) << "after -- everything is the game's";
  // The words after -- are joined with single spaces and no quoting, so the one argument "x y"
  // reads like two.
  EXPECT_EQ(o.commandLine, "--headless x y");

  ASSERT_TRUE(Parse({"--replay", "a.rec", "--frame-hashes=h.txt"}, o, error)) << error;
  EXPECT_EQ(o.replay, "a.rec");
  EXPECT_EQ(o.frameHashes, "h.txt");
  ASSERT_TRUE(Parse({"--headless", "--record", "b.rec"}, o, error)) << error;
  EXPECT_EQ(o.record, "b.rec");
  EXPECT_EQ(o.maxDuration, 0u);
  ASSERT_TRUE(Parse({"--replay", "-", "--max-duration", "90"}, o, error)) << error;
  EXPECT_EQ(o.maxDuration, 90u);
  ASSERT_TRUE(Parse({"--max-duration=31622400"}, o, error)) << error;
  EXPECT_EQ(o.maxDuration, 31622400u);

  // A recording named alone is replayed, in the window or headless.
  ASSERT_TRUE(Parse({"--scale", "2", "best run.tanvek"}, o, error)) << error;
  EXPECT_EQ(o.replay, "best run.tanvek");
  EXPECT_TRUE(o.files.empty());
  ASSERT_TRUE(Parse({"--headless", "r.tanvek", "--screenshot", "s.png"}, o, error)) << error;
  EXPECT_EQ(o.replay, "r.tanvek");
  EXPECT_TRUE(o.headless);
  // --verify takes them all, standard input among them.
  ASSERT_TRUE(Parse({"--verify", "--json", "a.tanvek", "-", "b.rec"}, o, error)) << error;
  EXPECT_TRUE(o.verify);
  EXPECT_TRUE(o.json);
  EXPECT_TRUE(o.replay.empty());
  EXPECT_EQ(o.files, (std::vector<std::string>{"a.tanvek", "-", "b.rec"}));
}

// docs/options.md lists every option as the table gives it, and --help says the same.
TEST(HostOptions, DocsAndHelpFollowTheOneTable) {
  std::ifstream in(TANVEK_OPTIONS_DOC);
  ASSERT_TRUE(in) << "cannot read " << TANVEK_OPTIONS_DOC;
  std::stringstream doc;
  doc << in.rdbuf();
  // --help wraps long lines: compare with its words run together.
  std::string usage;
  std::istringstream words(platform::HostUsage());
  // Reading word by word turns each run of blanks and line breaks into one space, so a wrapped
  // help text can be found as one string.
  for (std::string word; words >> word;) usage += word + " ";
  size_t rows = 0;
  for (const auto& option : platform::HostOptionTable()) {
    std::string spelled = option.name;
    // A null value marks an option that takes none; its row then shows the name alone.
    if (option.value != nullptr) spelled += std::string(" ") + option.value;
    const std::string row = "| `" + spelled + "` | " + option.help + " |\n";
    EXPECT_NE(doc.str().find(row), std::string::npos)
        << TANVEK_OPTIONS_DOC << " lacks the row " << row;
    EXPECT_NE(usage.find(spelled), std::string::npos) << spelled;
    EXPECT_NE(usage.find(option.help), std::string::npos) << option.help;
    ++rows;
  }
  // And no row the table does not have.
  const std::string section = doc.str().substr(doc.str().find("| Option | Meaning |"));
  size_t listed = 0;
  // Counts the lines that open with a bar and a backtick, from the table's heading to the first
  // blank line. The heading has no backtick and is not counted. With no blank line the second find
  // gives npos, and the count runs to the end.
  for (size_t at = section.find("\n| `"); at != std::string::npos && at < section.find("\n\n");
       at = section.find("\n| `", at + 1)) {
    ++listed;
  }
  // Each option's row was found above, so equal counts leave no place for an extra one as long as
  // the rows differ.
  EXPECT_EQ(listed, rows);
}

TEST(HostOptions, BadCommandLinesNameTheOption) {
  // Messages are compared whole. Both ends of each range are tried from outside, such as 0 and 9
  // for --scale, and 99999999999999999999 does not fit in 64 bits, so a reader that wrapped around
  // could let it through. With two bare names the first is blamed; once --record or --replay is
  // given, no bare name is accepted and "stray" is blamed.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--headless=yes"}, "option --headless takes no value"},
      {{"--scale"}, "option --scale needs a value"},
      {{"--scale", "0"}, "option --scale needs a whole number from 1 to 8, not '0'"},
      {{"--scale", "9"}, "option --scale needs a whole number from 1 to 8, not '9'"},
      {{"--scale", "2x"}, "option --scale needs a whole number from 1 to 8, not '2x'"},
      {{"--scale=-1"}, "option --scale needs a whole number from 1 to 8, not '-1'"},
      {{"--headless", "--script"}, "option --script needs a value"},
      {{"--headless", "--script="}, "option --script needs a non-empty value"},
      {{"--script", "in.txt"}, "option --script needs --headless"},
      // One file name alone is a recording to replay; a second one is not.
      {{"run.tanvek", "stray"},
       "unexpected argument 'run.tanvek' (the game's own arguments follow --)"},
      {{"--record", "r.tanvek", "stray"},
       "unexpected argument 'stray' (the game's own arguments follow --)"},
      {{"--replay", "r.tanvek", "stray"},
       "unexpected argument 'stray' (the game's own arguments follow --)"},
      {{"--verify"}, "option --verify needs the recordings to check"},
      {{"--json", "r.tanvek"}, "option --json needs --verify"},
      {{"--verify", "--record", "r.tanvek", "a.tanvek"},
       "option --verify goes with --json and --max-duration alone: it replays headless and writes "
       "only its reports"},
      {{"--replay", "a.rec", "--record", "b.rec"},
       "options --replay and --record cannot go together"},
      {{"--headless", "--script", "s.txt", "--replay", "a.rec"},
       "options --replay and --script cannot go together: a replay takes its input from the "
       "recording"},
      {{"--frame-hashes"}, "option --frame-hashes needs a value"},
      {{"--max-duration", "0"},
       "option --max-duration needs a whole number of seconds from 1 to 31622400, not '0'"},
      {{"--max-duration", "31622401"},
       "option --max-duration needs a whole number of seconds from 1 to 31622400, not "
       "'31622401'"},
      {{"--max-duration=1.5"},
       "option --max-duration needs a whole number of seconds from 1 to 31622400, not '1.5'"},
      {{"--max-duration", "-3"},
       "option --max-duration needs a whole number of seconds from 1 to 31622400, not '-3'"},
      {{"--max-duration", "99999999999999999999"},
       "option --max-duration needs a whole number of seconds from 1 to 31622400, not "
       "'99999999999999999999'"},
  };
  for (const auto& c : cases) {
    HostOptions o;
    std::string error;
    EXPECT_FALSE(Parse(c.args, o, error)) << c.args[0];
    EXPECT_EQ(error, c.error);
  }
}

// A value or argument that is refused comes back in the message as a script's bad word does:
// no control byte or byte outside ASCII reaches the terminal, and a long one is cut.
TEST(HostOptions, RefusedValuesAreEchoedEscaped) {
  // A backslash is itself doubled, so a typed backslash cannot be mistaken for an escape. For an
  // unknown option the name alone is echoed, without =1. The 200 letters come back as 80 and three
  // dots. The literal with \xff is split because the 0 after it would be read as another hex
  // digit.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--scale", "\x1b[2J"}, "option --scale needs a whole number from 1 to 8, not '\\x1b[2J'"},
      {{"--scale=3\x07"}, "option --scale needs a whole number from 1 to 8, not '3\\x07'"},
      {{"--max-duration",
        "6\xff"
        "0"},
       "option --max-duration needs a whole number of seconds from 1 to 31622400, not "
       "'6\\xff0'"},
      {{"--bo\x1b]0;gus"}, "unknown option '--bo\\x1b]0;gus'"},
      {{"--bogus\xc3=1"}, "unknown option '--bogus\\xc3'"},
      {{"--record", "r", "st\xc3(ray"},
       "unexpected argument 'st\\xc3(ray' (the game's own arguments follow --)"},
      {{"--record", "r", "a\\b"},
       "unexpected argument 'a\\\\b' (the game's own arguments follow --)"},
      {{"--record", "r", std::string(200, 'q')},
       "unexpected argument '" + std::string(80, 'q') +
           "...' (the game's own arguments follow --)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    HostOptions o;
    std::string error;
    EXPECT_FALSE(Parse(c.args, o, error));
    EXPECT_EQ(error, c.error);
    // Holds whether char is signed or not: byte 0xff is either negative or 255, and fails one of
    // the two bounds.
    for (char byte : error) EXPECT_TRUE(byte >= 0x20 && byte < 0x7f) << error;
  }
}

// Numbers are read as in scripts and recordings: decimal digits alone, leading zeros allowed.
TEST(HostOptions, NumbersAreDigitsAlone) {
  // The refused forms are ones that strtol-like readers accept: leading blanks, a plus sign, a hex
  // prefix. Leading zeros do not mean octal: 0000000060 is 60, not 48. The numbers in refused rows
  // are not compared.
  const struct {
    std::vector<std::string> args;
    bool good;
    int scale;
    uint64_t maxDuration;
  } cases[] = {
      {{"--scale", "03"}, true, 3, 0},
      {{"--scale=8"}, true, 8, 0},
      {{"--scale", "\t3"}, false, 0, 0},
      {{"--scale", "3 "}, false, 0, 0},
      {{"--scale", "+2"}, false, 0, 0},
      {{"--max-duration", "0000000060"}, true, 0, 60},
      {{"--max-duration", "31622400"}, true, 0, 31622400},
      {{"--max-duration", " 60"}, false, 0, 0},
      {{"--max-duration", "0x3c"}, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    HostOptions o;
    std::string error;
    EXPECT_EQ(Parse(c.args, o, error), c.good) << error;
    if (!c.good) continue;
    EXPECT_EQ(o.scale, c.scale);
    EXPECT_EQ(o.maxDuration, c.maxDuration);
  }
}

// How long a run may last: refused only beyond the limit, with the length rounded up.
TEST(HostOptions, MaxDurationRefusesOnlyLongerRuns) {
  HostOptions o;
  // A maxDuration of 0, the default, sets no limit, so even the largest length passes.
  EXPECT_EQ(platform::BeyondMaxDuration(o, "any.rec", "a recording of", UINT64_MAX), "");
  o.maxDuration = 60;
  EXPECT_EQ(platform::BeyondMaxDuration(o, "a.rec", "a recording of", 60000), "");
  // Lengths come in milliseconds: 60000 is exactly the limit and passes, while 60001 is refused
  // and shown as 61 s, since rounding down would claim that 60 s is longer than 60.
  EXPECT_EQ(platform::BeyondMaxDuration(o, "a.rec", "a recording of", 60001),
            "a.rec: a recording of 61 s of virtual time, longer than --max-duration 60 allows");
  EXPECT_EQ(platform::BeyondMaxDuration(o, "s.txt", "a run of up to", 600000),
            "s.txt: a run of up to 600 s of virtual time, longer than --max-duration 60 allows");
}

}  // namespace
