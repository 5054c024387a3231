#include "log/log.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sandbox.h"

namespace {

namespace fs = std::filesystem;

// Each test writes log.txt in a private folder of its own.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sandbox_.ok()); }
  void TearDown() override { CloseLog(); }
  static std::string ReadLog() { return test_support::ReadFile("log.txt"); }

  test_support::Sandbox sandbox_{"tanvek-log"};
};

TEST_F(LogTest, NumbersInSignedDecimal) {
  struct Case {
    int32_t value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"}, {-7, "-7"}, {240, "240"}, {INT32_MIN, "-2147483648"}, {INT32_MAX, "2147483647"}};
  for (const Case& c : cases) {
    LogInt(c.value);
    CloseLog();
    EXPECT_EQ(ReadLog(), c.text) << c.value;
  }
}

TEST_F(LogTest, TextsAreWrittenUnchangedAndConcatenated) {
  LogText("100% sure %d %s");
  LogText("Init");
  LogText("");
  LogText("Init Failed");
  LogInt(-1);
  LogText("\n");
  CloseLog();
  EXPECT_EQ(ReadLog(), "100% sure %d %sInitInit Failed-1\n");
}

TEST_F(LogTest, FirstWriteEmptiesAnExistingLog) {
  std::ofstream("log.txt") << "an earlier run's lines\n";
  LogText("");  // an empty text still opens, and so empties, the file
  CloseLog();
  EXPECT_EQ(ReadLog(), "");

  std::ofstream("log.txt") << "an earlier run's lines\n";
  LogText("Init");
  CloseLog();
  EXPECT_EQ(ReadLog(), "Init");
}

TEST_F(LogTest, WriteAfterCloseStartsAFreshLog) {
  LogText("first");
  CloseLog();
  LogText("second");
  CloseLog();
  EXPECT_EQ(ReadLog(), "second");
}

TEST_F(LogTest, CloseWithoutStreamAndTwiceDoesNothing) {
  CloseLog();
  EXPECT_FALSE(fs::exists("log.txt"));
  LogText("kept");
  CloseLog();
  CloseLog();
  EXPECT_EQ(ReadLog(), "kept");
}

TEST_F(LogTest, UnopenableFileDropsTextsAndRetriesEachCall) {
  fs::create_directory("log.txt");  // fopen of a folder for writing fails, even for root
  LogText("dropped");
  LogInt(42);
  CloseLog();
  EXPECT_TRUE(fs::is_directory("log.txt"));

  fs::remove("log.txt");
  LogText("after");
  LogInt(7);
  CloseLog();
  EXPECT_EQ(ReadLog(), "after7");
}

}  // namespace
