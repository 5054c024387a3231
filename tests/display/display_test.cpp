// The full-screen display over the emulated GAPI screen.
#include "display/display.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "log/log.h"
#include "platform/frames.h"
#include "platform/testing.h"
#include "shell_fixture.h"

namespace {

using shell_test::ShellTest;

constexpr DWORD k565 = kfDirect | kfDirect565;

class DisplayTest : public ShellTest {
 protected:
  // The display is opened for a window of the game's kind, as the application does.
  HWND Window() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = TEXT("DisplayTest");
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, TEXT("DisplayTest"), TEXT("Display"), WS_VISIBLE, 0, 0, 240, 320,
                           nullptr, nullptr, nullptr, nullptr);
  }
  static void Paint(Surface& surface) {
    for (int64_t i = 0; i < int64_t{surface.width} * surface.height; ++i) {
      surface.pixels[i] = static_cast<uint16_t>(i * 7919 + 13);
    }
  }
  // The top-left width x height pixels of surface, packed.
  static std::vector<uint16_t> Region(const Surface& surface, int width, int height) {
    std::vector<uint16_t> pixels;
    for (int y = 0; y < height; ++y) {
      const uint16_t* row = surface.pixels + int64_t{y} * surface.width;
      pixels.insert(pixels.end(), row, row + width);
    }
    return pixels;
  }
};

struct Layout {
  const char* name;
  GXDisplayProperties properties;
};

// Packed rows, padded rows, and frame buffers whose memory runs in other directions.
const Layout kLayouts[] = {
    {"packed", {240, 320, 2, 480, 16, k565}},
    {"padded rows", {240, 320, 2, 512, 16, k565}},
    {"quarter turn", {240, 320, 640, -2, 16, k565 | kfLandscape}},
    {"other quarter turn", {240, 320, -640, 2, 16, k565 | kfLandscape}},
    {"half turn", {240, 320, -2, -480, 16, k565}},
    {"small packed", {3, 2, 2, 6, 16, k565}},
};

TEST_F(DisplayTest, PresentShowsTheBackBufferWhateverThePitches) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    platform::ResetCore();
    platform::Screen().properties = layout.properties;
    Display display(Window());
    ASSERT_NE(display.backBuffer, nullptr);
    const int width = static_cast<int>(layout.properties.cxWidth);
    const int height = static_cast<int>(layout.properties.cyHeight);
    ASSERT_EQ(display.backBuffer->width, width);
    ASSERT_EQ(display.backBuffer->height, height);
    Paint(*display.backBuffer);

    const size_t framesBefore = driver.FrameCount();
    ASSERT_TRUE(display.BeginDraw());
    EXPECT_NE(display.frameBuffer, nullptr);
    EXPECT_EQ(display.Present(), 1);
    EXPECT_FALSE(platform::Gapi().drawing);
    ASSERT_EQ(driver.FrameCount(), framesBefore + 1);
    EXPECT_EQ(platform::LastFrame().width, width);
    EXPECT_EQ(platform::LastFrame().height, height);
    EXPECT_EQ(platform::LastFramePixels(), Region(*display.backBuffer, width, height));
    display.Close();
  }
}

TEST_F(DisplayTest, PresentNeverWritesPastTheReportedScreen) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    platform::ResetCore();
    platform::Screen().properties = layout.properties;
    Display display(Window());
    const int width = static_cast<int>(layout.properties.cxWidth);
    const int height = static_cast<int>(layout.properties.cyHeight);
    // A back buffer larger than the screen in both directions.
    display.backBuffer = std::make_unique<Surface>(width + 20, height + 10);
    Paint(*display.backBuffer);
    ASSERT_TRUE(display.BeginDraw());
    display.Present();
    const bool packed = layout.properties.cbxPitch == 2 && layout.properties.cbyPitch == 2 * width;
    if (packed) {
      // One block: the first width x height pixels of the back buffer.
      const uint16_t* pixels = display.backBuffer->pixels;
      EXPECT_EQ(platform::LastFramePixels(),
                std::vector<uint16_t>(pixels, pixels + width * height));
    } else {
      EXPECT_EQ(platform::LastFramePixels(), Region(*display.backBuffer, width, height));
    }
    display.Close();
  }
}

TEST_F(DisplayTest, ConstructionRecordsAndLogsTheScreen) {
  platform::Screen().properties = {320, 240, 2, 640, 16, 0x80000000u | k565};
  Display display(Window());
  EXPECT_EQ(display.properties.cxWidth, 320u);
  EXPECT_EQ(display.properties.cyHeight, 240u);
  EXPECT_EQ(display.properties.cbxPitch, 2);
  EXPECT_EQ(display.properties.cbyPitch, 640);
  EXPECT_EQ(display.properties.cBPP, 16);
  EXPECT_EQ(display.properties.ffFormat, 0x800000A0u);
  ASSERT_NE(display.backBuffer, nullptr);
  EXPECT_EQ(display.backBuffer->width, 320);
  EXPECT_EQ(display.backBuffer->height, 240);
  EXPECT_EQ(display.frameBuffer, nullptr);
  CloseLog();
  EXPECT_EQ(Log(),
            "Opening display...\nDisplay properties:\nScreen Width:320\nScreen Height: 240\n"
            "BPP: 16\nFormat: -2147483488\nStandard display\n");
  display.Close();
  EXPECT_EQ(display.backBuffer, nullptr);
  EXPECT_EQ(platform::Gapi().closes, 1);
}

// Without a back buffer no frame is drawn, and GAPI is never left in the middle of a draw.
TEST_F(DisplayTest, FramesWithoutBackBufferAreDroppedSafely) {
  struct Case {
    const char* name;
    bool failOpen;
    bool dramBuffer;
    bool failBeginDraw;
    int endDraws;  // the draw that GAPI did begin is ended
  };
  const Case cases[] = {
      {"failed open", true, false, false, 0},
      {"DRAM buffer", false, true, false, 1},
      {"no frame buffer", false, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ResetCore();
    platform::Screen().failOpen = c.failOpen;
    platform::Screen().dramBuffer = c.dramBuffer;
    platform::Screen().failBeginDraw = c.failBeginDraw;
    const size_t framesBefore = driver.FrameCount();
    Display display(Window());
    EXPECT_EQ(display.backBuffer == nullptr, c.failOpen || c.dramBuffer);
    if (c.failOpen) {
      EXPECT_EQ(display.properties.cxWidth, 0u);
    }

    EXPECT_FALSE(display.BeginDraw());
    EXPECT_EQ(display.frameBuffer == nullptr, c.endDraws == 0);
    EXPECT_FALSE(platform::Gapi().drawing);
    EXPECT_EQ(platform::Gapi().endDraws, c.endDraws);
    // A stray Present after the dropped frame copies nothing and ends no second draw.
    if (display.backBuffer == nullptr) {
      EXPECT_EQ(display.Present(), 0);
      EXPECT_EQ(platform::Gapi().endDraws, c.endDraws);
    }
    // Ending the draw shows the frame buffer as GAPI gave it: untouched, still blank.
    EXPECT_EQ(driver.FrameCount(), framesBefore + c.endDraws);
    if (c.endDraws != 0) {
      EXPECT_EQ(platform::LastFramePixels(), std::vector<uint16_t>(240 * 320, 0));
    }

    display.Close();  // also after a failed open
    EXPECT_EQ(platform::Gapi().closes, 1);
    EXPECT_EQ(display.backBuffer, nullptr);
  }
}

}  // namespace
