// Script errors show the offending part of the line safely: bytes that are not printable are
// quoted, and a long part is cut, so a hostile or broken script cannot drive the terminal or
// flood it.
#include <algorithm>
#include <fstream>
#include <string>

#include "platform/headless/headless_driver.h"
#include "platform_fixture.h"

namespace {

using platform_test::TempDir;

std::string ScriptError(const TempDir& dir, const std::string& text) {
  const std::string path = (dir.path() / "bad.txt").string();
  std::ofstream(path, std::ios::binary) << text;
  platform::HeadlessDriver driver;
  std::string error;
  EXPECT_FALSE(driver.LoadScript(path, error));
  EXPECT_EQ(error.rfind(path + ":1: ", 0), 0u) << error;
  return error.substr(path.size() + 4);
}

TEST(ScriptErrors, OffendingTextIsQuotedAndCut) {
  TempDir dir;
  const std::string longTick(4000, '7');
  const struct {
    std::string line;
    std::string shown;
  } cases[] = {
      {"\x1b]0;owned\x07\x1b[2J close\n", "bad tick '\\x1b]0;owned\\x07\\x1b[2J'"},
      {std::string("12\0 close\n", 10), "bad tick '12\\x00'"},
      {"5 fl\xc3\xbcg\n", "unknown command 'fl\\xc3\\xbcg'"},
      {"5 a\\x41\x7f\n", "unknown command 'a\\\\x41\\x7f'"},
      {longTick + "x close\n", "bad tick '" + longTick.substr(0, 80) + "...'"},
      // A line beyond the limit is refused before it is read whole, without repeating it.
      {std::string(1 << 20, '7') + "x close\n", "line longer than 4096 bytes"},
      {std::string(4097, '#') + "\n", "line longer than 4096 bytes"},
      {"5 " + std::string(80, 'z') + "\n", "unknown command '" + std::string(80, 'z') + "'"},
      {"5 " + std::string(81, 'z') + "\n", "unknown command '" + std::string(80, 'z') + "...'"},
      // Only the quoted bytes count towards the cut, not the text that stands for them.
      {"5 " + std::string(80, '\x01') + "\n", "unknown command '" +
                                                  [] {
                                                    std::string quoted;
                                                    for (int i = 0; i < 80; ++i) quoted += "\\x01";
                                                    return quoted;
                                                  }() +
                                                  "'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown.substr(0, 100));
    const std::string error = ScriptError(dir, c.line);
    // Compared whole but shown cut, so that a failure does not print a megabyte.
    EXPECT_TRUE(error == c.shown) << error.size() << " bytes: " << error.substr(0, 200);
    EXPECT_EQ(std::count_if(error.begin(), error.end(),
                            [](char byte) { return byte < 0x20 || byte >= 0x7F; }),
              0);
  }
}

}  // namespace
