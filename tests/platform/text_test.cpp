// The words of our line formats and of the host options: numbers, coordinates, words, and a text
// as a message repeats it. Scripts and recordings read them by the same rules.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/text_input.h"
#include "platform/headless/headless_driver.h"
#include "platform/recording.h"
#include "platform_fixture.h"

namespace {

using platform_test::TempDir;

TEST(TextWords, UnsignedNumbersAreDigitsWithinTheLimit) {
  const struct {
    const char* text;
    uint64_t limit;
    int base;
    uint64_t value;
  } accepted[] = {
      {"0", 10, 10, 0},
      {"007", 10, 10, 7},
      {"00000000000000000000000000000001", 1, 10, 1},
      {"8", 8, 10, 8},
      {"4294967295", UINT32_MAX, 10, UINT32_MAX},
      {"18446744073709551615", UINT64_MAX, 10, UINT64_MAX},
      {"ff", 255, 16, 255},
      {"0Ff", 255, 16, 255},
      {"ffffffffffffffff", UINT64_MAX, 16, UINT64_MAX},
  };
  for (const auto& c : accepted) {
    SCOPED_TRACE(std::string(c.text) + " in base " + std::to_string(c.base));
    uint64_t value = 12345;
    EXPECT_TRUE(platform::ParseUnsigned(c.text, c.limit, value, c.base));
    EXPECT_EQ(value, c.value);
  }
  const struct {
    uint64_t limit;
    int base;
    std::vector<std::string> texts;
  } refused[] = {
      {10, 10, {"", "+1", "-1", "-0", " 1", "\t1", "1 ", "1.5", "1f"}},
      {8, 10, {"9"}},  // a digit above a small limit
      {9, 10, {"10"}},
      {100, 10, {"0x10"}},
      {10000, 10, {"1e3"}},
      {UINT32_MAX, 10, {"4294967296"}},
      {UINT64_MAX, 10, {"18446744073709551616", "99999999999999999999"}},
      {255, 16, {"", "100", "g", "0x1", "-1"}},
      {9, 16, {"a"}},
      {UINT64_MAX, 16, {"10000000000000000"}},
  };
  for (const auto& c : refused) {
    for (const std::string& text : c.texts) {
      SCOPED_TRACE(text + " in base " + std::to_string(c.base));
      uint64_t value = 12345;
      EXPECT_FALSE(platform::ParseUnsigned(text, c.limit, value, c.base));
      EXPECT_EQ(value, 12345u) << "a refused number leaves the value alone";
    }
  }
}

// Words a coordinate may be given as, and what they mean.
const struct CoordinateWord {
  const char* text;
  bool good;
  int32_t value;
} kCoordinateWords[] = {
    {"0", true, 0},
    {"-0", true, 0},
    {"239", true, 239},
    {"-3", true, -3},
    {"0012", true, 12},
    {"2147483647", true, INT32_MAX},
    {"-2147483648", true, INT32_MIN},
    {"2147483648", false, 0},
    {"-2147483649", false, 0},
    {"+5", false, 0},
    {"-", false, 0},
    {"--1", false, 0},
    {"1-", false, 0},
    {"5.0", false, 0},
    {"0x10", false, 0},
};

TEST(TextWords, CoordinatesAreSigned32BitWholeNumbers) {
  std::vector<CoordinateWord> cases(std::begin(kCoordinateWords), std::end(kCoordinateWords));
  cases.insert(cases.end(), {{"", false, 0}, {" 1", false, 0}, {"1\t", false, 0}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int32_t value = 12345;
    EXPECT_EQ(platform::ParseCoordinate(c.text, value), c.good);
    EXPECT_EQ(value, c.good ? c.value : 12345);
  }
}

TEST(TextWords, WordsAreSeparatedBySpacesAndTabs) {
  const struct {
    std::string line;
    std::vector<std::string> words;
    std::string afterTwo;  // AfterWords(line, 2)
  } cases[] = {
      {"", {}, ""},
      {" \t  ", {}, ""},
      {"close", {"close"}, ""},
      {"5 close", {"5", "close"}, ""},
      {"5 close \t ", {"5", "close"}, ""},
      {" \t5\t\tdown  1 2 ", {"5", "down", "1", "2"}, "1 2"},
      {"7 screenshot my  shot.png\t", {"7", "screenshot", "my", "shot.png"}, "my  shot.png"},
      // Only spaces and tabs part words: other control bytes stay in them.
      {"5\vclose\r", {"5\vclose\r"}, ""},
      {"a\fb c\x01 d", {"a\fb", "c\x01", "d"}, "d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Shown(c.line));
    EXPECT_EQ(platform::SplitWords(c.line), c.words);
    EXPECT_EQ(platform::AfterWords(c.line, 2), c.afterTwo);
  }
  EXPECT_EQ(platform::AfterWords("  a b ", 0), "a b");
  EXPECT_EQ(platform::AfterWords("a b", 5), "");
}

// Reads back what Shown wrote, or gives up with "?" on something it cannot have written.
std::string Unshown(const std::string& shown) {
  std::string text;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] != '\\') {
      text += shown[i];
    } else if (i + 1 < shown.size() && shown[i + 1] == '\\') {
      text += '\\';
      ++i;
    } else if (i + 3 < shown.size() && shown[i + 1] == 'x') {
      text += static_cast<char>(std::stoi(shown.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      return "?";
    }
  }
  return text;
}

// A text, and how a message shows it.
struct ShownText {
  std::string text;
  std::string shown;
};

TEST(TextWords, ShownTextIsPrintableCutAndUnambiguous) {
  const ShownText cases[] = {
      {"plain words 12", "plain words 12"},
      {"\x1b]0;owned\x07\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"fl\xc3\xbcg", "fl\\xc3\\xbcg"},  // UTF-8 too: every byte above 0x7e is written out
      {"\x7f\xff\t\r\n", "\\x7f\\xff\\x09\\x0d\\x0a"},
      {"a\\x41", "a\\\\x41"},  // a backslash in the text is doubled, so this is no escape
      {std::string(80, 'z'), std::string(80, 'z')},
      {std::string(81, 'z'), std::string(80, 'z') + "..."},
      {std::string(79, 'z') + "\x01" + "tail", std::string(79, 'z') + "\\x01..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(platform::Shown(c.text), c.shown);
  }
  // The cut counts the text's bytes, not the characters that stand for them.
  std::string controls;
  for (int i = 0; i < 80; ++i) controls += "\\x01";
  EXPECT_EQ(platform::Shown(std::string(80, '\x01')), controls);

  // Every byte, alone and after a backslash, comes out printable and reads back.
  for (int byte = 0; byte < 256; ++byte) {
    const std::string alone(1, static_cast<char>(byte));
    // Appended, not added to a literal: GCC 12 at -O2 sees a false overlap (-Wrestrict) there.
    std::string afterBackslash(1, '\\');
    afterBackslash += alone;
    afterBackslash += "x41";
    for (const std::string& text : {alone, afterBackslash}) {
      const std::string shown = platform::Shown(text);
      for (char c : shown) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << byte;
      EXPECT_EQ(Unshown(shown), text) << byte;
    }
  }
}

class LineFormatsTest : public platform_test::CoreTest {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = (dir_.path() / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // A script of one line after "0 ", read by a fresh driver: empty when it is good, else the
  // message after "PATH:1: ".
  std::string ScriptError(const std::string& line) {
    const std::string path = Write("s.txt", "0 " + line + "\n");
    platform::HeadlessDriver driver;
    std::string error;
    if (driver.LoadScript(path, error)) return {};
    EXPECT_EQ(error.rfind(path + ":1: ", 0), 0u) << error;
    return error.substr(std::min(error.size(), path.size() + 4));
  }

  // A recording of one item line: empty when it is good, else the message after "PATH:3: ".
  std::string RecordingError(const std::string& line, platform::Recording& recording) {
    const std::string path =
        Write("r.rec", "tanvek-recording 1\nforeground 1\n" + line + "\nend\n");
    std::string error;
    if (platform::LoadRecording(path, recording, error)) return {};
    EXPECT_EQ(error.rfind(path + ":3: ", 0), 0u) << error;
    return error.substr(std::min(error.size(), path.size() + 4));
  }

  TempDir dir_;
};

// The same words mean the same in a script and a recording: what one takes for a coordinate, the
// other does too, and both write a bad word the same way.
TEST_F(LineFormatsTest, ScriptsAndRecordingsReadTheirWordsAlike) {
  for (const auto& c : kCoordinateWords) {
    SCOPED_TRACE(c.text);
    for (const char* gap : {" ", "\t", " \t "}) {
      const std::string line = std::string("down") + gap + c.text + gap + "165";
      platform::Recording recording;
      EXPECT_EQ(ScriptError(line).empty(), c.good) << ScriptError(line);
      EXPECT_EQ(RecordingError(line, recording).empty(), c.good);
      if (c.good) {
        ASSERT_EQ(recording.items.size(), 1u);
        EXPECT_EQ(recording.InputOf(recording.items[0]).x, c.value);
        EXPECT_EQ(recording.InputOf(recording.items[0]).y, 165);
      }
    }
  }
  const ShownText verbs[] = {
      {"j\x1b[2Jump", "j\\x1b[2Jump"},
      {"sc\\x41n", "sc\\\\x41n"},
      {"d\xc3\xa9j\xc3\xa0", "d\\xc3\\xa9j\\xc3\\xa0"},
      {"close\v", "close\\x0b"},
      {std::string(100, 'w'), std::string(80, 'w') + "..."},
  };
  for (const auto& c : verbs) {
    SCOPED_TRACE(c.shown);
    platform::Recording recording;
    EXPECT_EQ(ScriptError(c.text), "unknown command '" + c.shown + "'");
    EXPECT_EQ(RecordingError(c.text, recording),
              "unknown item '" + c.shown + "': " + platform::Shown(c.text));
  }
}

}  // namespace
