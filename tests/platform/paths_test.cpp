// Text and path conversions, and the executable's path as GetModuleFileNameW gives it.
#include "platform/core/paths.h"

#include <filesystem>
#include <fstream>

#include "platform_fixture.h"

namespace {

using platform_test::BuildDir;
using platform_test::Child;
using platform_test::CoreTest;
using platform_test::TempDir;

TEST(Utf, WellFormedTextRoundTrips) {
  const struct {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"", u""},
      {"heli.bmp", u"heli.bmp"},
      {"\xC3\xA9", u"\u00E9"},      // é, two bytes
      {"\xE2\x82\xAC", u"\u20AC"},  // €, three bytes
      {"\xEF\xBF\xBF", u"\uFFFF"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},  // outside the BMP: a surrogate pair
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"a\xC3\xA9/\xF0\x9F\x98\x80z", u"a\u00E9/\U0001F600z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::FromUtf8(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(platform::ToUtf8(c.utf16.c_str()), c.utf8) << c.utf8;
  }
  EXPECT_EQ(platform::ToUtf8(nullptr), "");
}

TEST(Utf, MalformedUtf8BecomesReplacementCharacters) {
  const struct {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"\xFF", u"\uFFFD"},
      {"a\x80z", u"a\uFFFDz"},                            // stray continuation byte
      {"\xC3", u"\uFFFD"},                                // cut short at the end
      {"\xE2\x82z", u"\uFFFDz"},                          // cut short: one replacement
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},            // overlong three-byte form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xF0\x9F\x98", u"\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::FromUtf8(c.utf8), c.utf16);
}

TEST(Utf, LoneSurrogatesBecomeReplacementCharacters) {
  EXPECT_EQ(platform::ToUtf8(u"a\xD800"), "a\xEF\xBF\xBD");
  EXPECT_EQ(platform::ToUtf8(u"\xDC00z"), "\xEF\xBF\xBDz");
  EXPECT_EQ(platform::ToUtf8(u"\xD800\xD800\xDC00"), "\xEF\xBF\xBD\xF0\x90\x80\x80");
}

TEST(Paths, SeparatorsTurnBetweenHostAndPlatform) {
  EXPECT_EQ(platform::HostPath(u"\\home\\a\\heli.bmp"), "/home/a/heli.bmp");
  EXPECT_EQ(platform::HostPath(u"\\d\u00E9j\u00E0\\x"), "/d\xC3\xA9j\xC3\xA0/x");
  EXPECT_EQ(platform::HostPath(nullptr), "");
  EXPECT_EQ(platform::PlatformPath("/home/a/tanvek"), u"\\home\\a\\tanvek");
  EXPECT_EQ(platform::PlatformPath("/\xF0\x9F\x98\x80/b"), u"\\\U0001F600\\b");
}

class ModulePathTest : public CoreTest {};

// This test program's path as the host spells it, known without GetModuleFileNameW.
std::string ThisProgram() {
#ifdef _WIN32
  // The C runtime's own record of it, '/' between folders.
  std::string path = _pgmptr;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
#else
  return std::filesystem::canonical("/proc/self/exe").string();
#endif
}

TEST_F(ModulePathTest, RealPathWithBackslashes) {
  WCHAR buffer[4096];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, 4096);
  ASSERT_GT(length, 0u);
  ASSERT_LT(length, 4096u);
  EXPECT_EQ(buffer[length], 0);
  EXPECT_EQ(std::u16string(buffer).find(u'/'), std::u16string::npos);
  EXPECT_EQ(platform::HostPath(buffer), ThisProgram());
  // The instance handle that main passes to WinMain names the executable too.
  WCHAR again[4096];
  EXPECT_EQ(GetModuleFileNameW(platform::ProcessInstance(), again, 4096), length);
  SetLastError(0);
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(uintptr_t{0x12345}), again, 4096), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ModulePathTest, ShortBuffersGetACutTerminatedName) {
  platform::SetModulePathForTests("/ab/cd");  // \ab\cd: 6 characters
  const struct {
    DWORD size;
    DWORD result;
    std::u16string text;
    DWORD error;  // 99: left as it was
  } cases[] = {
      {0, 0, u"untouched", ERROR_INSUFFICIENT_BUFFER},
      {1, 1, u"", ERROR_INSUFFICIENT_BUFFER},
      {4, 4, u"\\ab", ERROR_INSUFFICIENT_BUFFER},
      {6, 6, u"\\ab\\c", ERROR_INSUFFICIENT_BUFFER},  // no room for the terminator
      {7, 6, u"\\ab\\cd", 99},                        // exactly enough
      {255, 6, u"\\ab\\cd", 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    WCHAR buffer[300];
    std::u16string(u"untouched").copy(buffer, 9);
    buffer[9] = 0;
    SetLastError(99);
    EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, c.size), c.result);
    EXPECT_EQ(std::u16string(buffer), c.text);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST_F(ModulePathTest, NonAsciiPathSurvives) {
  platform::SetModulePathForTests("/tmp/caf\xC3\xA9/\xF0\x9F\x98\x80/game");
  WCHAR buffer[255];
  EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, 255), 17u);
  EXPECT_EQ(std::u16string(buffer), u"\\tmp\\caf\u00E9\\\U0001F600\\game");
  platform::ResetCore();
  GetModuleFileNameW(nullptr, buffer, 255);
  EXPECT_EQ(platform::HostPath(buffer), ThisProgram());
}

// The real thing: a program copied into a folder with accented and non-BMP characters reports
// that folder.
TEST_F(ModulePathTest, ExecutableInANonAsciiFolder) {
#ifdef _WIN32
  GTEST_SKIP() << "the probe is a POSIX program; tests/windows plays the game from such a folder";
#else
  TempDir dir;
  const std::filesystem::path folder = dir.path() / "d\xC3\xA9j\xC3\xA0 \xF0\x9F\x9A\x81";
  std::filesystem::create_directory(folder);
  const std::filesystem::path copy = folder / "probe";
  std::filesystem::copy_file(BuildDir() / "instance_probe", copy);
  Child child({copy.string(), "module"});
  std::string line;
  ASSERT_TRUE(child.ReadLine(line));
  std::string expected = std::filesystem::canonical(copy).string();
  for (char& c : expected) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ(line, expected);
  EXPECT_EQ(child.Wait(), 0);
#endif
}

}  // namespace
