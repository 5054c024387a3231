// The executable's folder that the application object records at construction.
#include <gtest/gtest.h>

#include <string>

#include "platform/testing.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

using ModuleDirectoryTest = ShellTest;

std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

TEST_F(ModuleDirectoryTest, CutAfterTheLastBackslash) {
  struct Case {
    std::string executable;  // as the host names it: slashes become backslashes
    std::string directory;   // as the platform shows it
  };
  const std::string longFolder = std::string(252, 'd');
  const Case cases[] = {
      {"/Program Files/Game/game.exe", "\\Program Files\\Game\\"},
      {"/game.exe", "\\"},
      {"game.exe", "\\"},
      {"/Data/", "\\Data\\"},
      {"/", "\\"},
      {"x", "\\"},
      {"/a/b", "\\a\\"},
      // Longer than the field: the query gives the first 254 characters.
      {"/" + std::string(50, 'a') + "/" + std::string(248, 'b') + ".exe",
       "\\" + std::string(50, 'a') + "\\"},
      {"/" + std::string(280, 'a') + "/game.exe", "\\"},
      {"/" + longFolder + "/game.exe", "\\" + longFolder + "\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable);
    platform::SetModulePathForTests(c.executable);
    TestGame game;
    const std::u16string directory(game.moduleDirectory);
    EXPECT_EQ(directory, Widen(c.directory));
    EXPECT_LT(directory.size(), std::size(game.moduleDirectory));
  }
}

}  // namespace
}  // namespace shell_test
