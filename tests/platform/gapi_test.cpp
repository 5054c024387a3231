// The emulated GAPI screen.
#include <cstring>

#include "platform/crt.h"
#include "platform/gx.h"
#include "platform_fixture.h"

namespace {

using platform_test::CoreTest;
using platform_test::SpyDriver;

// Base set-up runs first, then the driver is swapped in, so each test body starts with the spy
// installed. Frames that GXEndDraw presents are read back from its frames list, frameWidth and
// frameHeight.
class GapiTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::SetDriver(&driver);
  }
  SpyDriver driver;
};

TEST_F(GapiTest, ReportsTheDevicesScreen) {
  const GXDisplayProperties p = GXGetDisplayProperties();
  EXPECT_EQ(p.cxWidth, 240u);
  EXPECT_EQ(p.cyHeight, 320u);
  EXPECT_EQ(p.cbxPitch, 2);
  // One row of 240 pixels at 2 bytes each takes 480 bytes, so the default layout has no gaps.
  EXPECT_EQ(p.cbyPitch, 480);
  EXPECT_EQ(p.cBPP, 16);
  EXPECT_EQ(p.ffFormat, 160u);
  EXPECT_EQ(GXIsDisplayDRAMBuffer(), 0);
  platform::Screen().dramBuffer = true;
  EXPECT_NE(GXIsDisplayDRAMBuffer(), 0);
}

TEST_F(GapiTest, FailedOpenSetsTheConfiguredError) {
  platform::Screen().failOpen = true;
  platform::Screen().openError = 1234;
  EXPECT_EQ(GXOpenDisplay(nullptr, GX_FULLSCREEN), 0);
  EXPECT_EQ(GetLastError(), 1234u);
  EXPECT_EQ(GXBeginDraw(), nullptr);
  // The counter records attempts, so an open that failed still counts.
  EXPECT_EQ(platform::Gapi().opens, 1);
}

TEST_F(GapiTest, NoFrameBufferWhileClosedSuspendedOrFailing) {
  EXPECT_EQ(GXBeginDraw(), nullptr) << "not open";
  ASSERT_NE(GXOpenDisplay(nullptr, GX_FULLSCREEN), 0);
  GXSuspend();
  EXPECT_TRUE(platform::Gapi().suspended);
  EXPECT_EQ(GXBeginDraw(), nullptr) << "suspended";
  GXResume();
  platform::Screen().failBeginDraw = true;
  EXPECT_EQ(GXBeginDraw(), nullptr) << "failBeginDraw";
  platform::Screen().failBeginDraw = false;
  EXPECT_NE(GXBeginDraw(), nullptr);
  EXPECT_TRUE(platform::Gapi().drawing);
  EXPECT_EQ(GXEndDraw(), 1);
  EXPECT_EQ(GXEndDraw(), 0) << "no draw in progress";
  GXCloseDisplay();
  EXPECT_EQ(GXBeginDraw(), nullptr) << "closed";

  const platform::GapiCounters& c = platform::Gapi();
  EXPECT_EQ(c.opens, 1);
  EXPECT_EQ(c.closes, 1);
  // The two counters differ: beginDraws leaves out the four calls that returned null, while
  // endDraws also counts the call that returned 0 with no draw in progress. Only the one completed
  // draw reached the driver.
  EXPECT_EQ(c.beginDraws, 1);
  EXPECT_EQ(c.endDraws, 2);
  EXPECT_EQ(c.suspends, 1);
  EXPECT_EQ(c.resumes, 1);
  EXPECT_EQ(driver.frames.size(), 1u);
}

// Every layout GAPI may report: pixel (x, y) lies at base + x * cbxPitch + y * cbyPitch, and
// the frame handed to the driver is the packed native image read through those pitches.
TEST_F(GapiTest, FrameIsReadBackThroughTheReportedPitches) {
  struct Case {
    uint32_t width;
    uint32_t height;
    int32_t xPitch;
    int32_t yPitch;
  };
  // With a negative pitch the base is not the lowest address. For -640 and 2, pixel (239, 0) lies
  // 152960 bytes below the base, so the pointer handed out must sit far inside the store.
  const Case cases[] = {
      {240, 320, 2, 480},    // packed portrait
      {240, 320, -640, 2},   // landscape memory, rows run along native y
      {240, 320, 640, -2},   // the other landscape turn
      {240, 320, -2, -480},  // upside down
      {240, 320, 4, 1000},   // gaps between pixels and rows
      {3, 2, 2, 6},          // tiny
  };
  ASSERT_NE(GXOpenDisplay(nullptr, GX_FULLSCREEN), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.xPitch << "," << c.yPitch);
    platform::Screen().properties = {c.width, c.height, c.xPitch, c.yPitch, 16, 0xA0};
    auto* base = static_cast<uint8_t*>(GXBeginDraw());
    ASSERT_NE(base, nullptr);
    // A caller that ignores the pitches writes one packed block; it stays inside the store.
    std::memset(base, 0, size_t{c.width} * c.height * 2);
    for (uint32_t y = 0; y < c.height; ++y) {
      for (uint32_t x = 0; x < c.width; ++x) {
        // Steps of 331 and 17 give neighbouring pixels different values, so swapped or mirrored
        // axes show up. The cast cuts to 16 bits: (239, 319) gives 84533, stored as 18997.
        const uint16_t value = static_cast<uint16_t>(x * 331 + y * 17 + 1);
        // Both factors are made signed before multiplying. An unsigned x times a pitch of -640
        // would be worked out unsigned and give a huge positive offset.
        const ptrdiff_t offset =
            static_cast<ptrdiff_t>(x) * c.xPitch + static_cast<ptrdiff_t>(y) * c.yPitch;
        std::memcpy(base + offset, &value, 2);
      }
    }
    ASSERT_EQ(GXEndDraw(), 1);
    ASSERT_EQ(driver.frameWidth, static_cast<int>(c.width));
    ASSERT_EQ(driver.frameHeight, static_cast<int>(c.height));
    const std::vector<uint16_t>& frame = driver.frames.back();
    for (uint32_t y = 0; y < c.height; ++y) {
      for (uint32_t x = 0; x < c.width; ++x) {
        ASSERT_EQ(frame[y * c.width + x], static_cast<uint16_t>(x * 331 + y * 17 + 1))
            << "pixel " << x << "," << y;
      }
    }
  }
}

TEST_F(GapiTest, FrameBufferKeepsItsContentBetweenFrames) {
  ASSERT_NE(GXOpenDisplay(nullptr, GX_FULLSCREEN), 0);
  auto* base = static_cast<uint16_t*>(GXBeginDraw());
  ASSERT_NE(base, nullptr);
  // Row 10, column 5; a row is 240 elements here because the default pitch is 480 bytes. The
  // second draw writes nothing, so the value can only come from the first.
  base[240 * 10 + 5] = 0xF800;
  GXEndDraw();
  auto* again = static_cast<uint16_t*>(GXBeginDraw());
  ASSERT_EQ(again, base);
  GXEndDraw();
  EXPECT_EQ(driver.frames.back()[240 * 10 + 5], 0xF800);
}

}  // namespace
