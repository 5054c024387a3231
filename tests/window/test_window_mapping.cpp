// The window driver's geometry: the scale of a new window, where the picture sits in a
// resized one, how a window position becomes the native stylus position, how a frame is
// turned to landscape, and which virtual key an SDL key stands for.
#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/landscape.h"
#include "platform/sdl/key_mapping.h"
#include "platform/sdl/pads.h"
#include "platform/sdl/window_mapping.h"
#include "platform/wince.h"

namespace platform::sdl {
namespace {

struct ScaleCase {
  int requested;
  int usableWidth;
  int usableHeight;
  int scale;
};

TEST(WindowMappingTest, ChoosesTheLargestWholeScaleThatFitsTheDesktop) {
  const ScaleCase cases[] = {
      {0, 1920, 1050, 4},  // a full-HD desktop less its panel
      {0, 1280, 960, 4},   // exactly four times the picture
      {0, 1279, 960, 3},   // one pixel too narrow for four
      {0, 1280, 959, 3},   // one pixel too low for four
      {0, 3840, 2160, 4},  // never more than four by default
      {0, 800, 600, 2},   {0, 640, 480, 2},
      {0, 639, 480, 1},   {0, 200, 100, 1},  // smaller than the picture: still one
      {0, 0, 0, 1},                          // no usable bounds known
      {3, 640, 480, 3},                      // an asked-for scale is taken as it is
      {1, 3840, 2160, 1},
  };
  for (const ScaleCase& c : cases) {
    EXPECT_EQ(ChooseScale(c.requested, c.usableWidth, c.usableHeight), c.scale)
        << "requested " << c.requested << ", usable " << c.usableWidth << "x" << c.usableHeight;
  }
}

struct FitCase {
  int outputWidth;
  int outputHeight;
  int x;
  int y;
  int scale;
};

TEST(WindowMappingTest, LetterboxesTheLargestWholeScaleCentred) {
  const FitCase cases[] = {
      {320, 240, 0, 0, 1},
      {640, 480, 0, 0, 2},
      {960, 720, 0, 0, 3},
      {1280, 960, 0, 0, 4},
      {400, 300, 40, 30, 1},
      {700, 500, 30, 10, 2},
      {1000, 800, 20, 40, 3},
      {1280, 1024, 0, 32, 4},
      {1300, 700, 330, 110, 2},  // wide window: the height decides
      {900, 1000, 130, 260, 2},  // tall window: the width decides
      {639, 479, 159, 119, 1},   // just short of scale 2 both ways
      {1281, 961, 0, 0, 4},      // an odd pixel left over rounds the offset down
      {300, 200, -10, -20, 1},   // smaller than the picture: scale 1, cut at the edges
      // Handhelds' and small boards' displays, which a full-screen window (or KMSDRM) fills.
      {1280, 800, 160, 40, 3},   // the Steam Deck and 8" handhelds
      {1280, 720, 160, 0, 3},    // 720p
      {800, 480, 80, 0, 2},      // small boards' touch displays
      {480, 320, 80, 40, 1},     // the smallest handhelds
      {1920, 1080, 320, 60, 4},  // a television
  };
  for (const FitCase& c : cases) {
    const Viewport v = FitLandscape(c.outputWidth, c.outputHeight);
    EXPECT_EQ(v.x, c.x) << c.outputWidth << "x" << c.outputHeight;
    EXPECT_EQ(v.y, c.y) << c.outputWidth << "x" << c.outputHeight;
    EXPECT_EQ(v.scale, c.scale) << c.outputWidth << "x" << c.outputHeight;
    EXPECT_EQ(v.width, 320 * c.scale);
    EXPECT_EQ(v.height, 240 * c.scale);
  }
}

struct PointCase {
  int outputWidth;
  int outputHeight;
  double x;
  double y;
  int32_t nativeX;
  int32_t nativeY;
};

TEST(WindowMappingTest, MapsWindowPositionsToNativePixelsAtEveryScale) {
  // Landscape pixel (X, Y) shows native (239 - Y, X). Each row names its window, whose
  // letterbox offsets FitLandscape gives (see the table above).
  const PointCase cases[] = {
      // Scale 1, window the picture's size.
      {320, 240, 0, 0, 239, 0},       // top-left corner: native x at its top, y at 0
      {320, 240, 319, 239, 0, 319},   // bottom-right corner
      {320, 240, 165, 84, 155, 165},  // the middle of the "New Game" box
      {320, 240, -1, 120, 119, 0},    // left of the window: clamped to y 0
      {320, 240, 400, 120, 119, 319},
      // Scale 1 with letterbox (40, 30).
      {400, 300, 40, 30, 239, 0},
      {400, 300, 39, 29, 239, 0},  // in the letterbox, above and left of the picture
      {400, 300, 205, 114, 155, 165},
      {400, 300, 360, 270, 0, 319},  // first letterbox pixel below and right
      // Scale 2 with letterbox (30, 10): a landscape pixel covers 2 x 2 window pixels.
      {700, 500, 30 + 330, 10 + 168, 155, 165},
      {700, 500, 30 + 331, 10 + 169, 155, 165},
      {700, 500, 30 + 332, 10 + 170, 154, 166},
      {700, 500, 29.5, 9.5, 239, 0},  // touch positions come with fractions
      {700, 500, 30 + 1.999, 10 + 1.999, 239, 0},
      {700, 500, 30 + 2.0, 10 + 2.0, 238, 1},
      {700, 500, 669, 489, 0, 319},
      {700, 500, 699, 499, 0, 319},  // the letterbox's far corner
      // Scale 3 with letterbox (20, 40).
      {1000, 800, 20 + 495, 40 + 252, 155, 165},
      {1000, 800, 20 + 497, 40 + 254, 155, 165},
      {1000, 800, 20 + 498, 40 + 255, 154, 166},
      {1000, 800, 20 + 959, 40 + 719, 0, 319},
      {1000, 800, 500, 0, 239, 160},  // in the top letterbox
      // Scale 4 with letterbox (0, 32).
      {1280, 1024, 660, 32 + 336, 155, 165},
      {1280, 1024, 663, 32 + 339, 155, 165},
      {1280, 1024, 0, 31, 239, 0},
      {1280, 1024, 1279, 32 + 959, 0, 319},
      {1280, 1024, 640, 1023, 0, 160},  // in the bottom letterbox
      // Far outside the window (a captured mouse dragged away).
      {640, 480, -100000, -100000, 239, 0},
      {640, 480, 1e12, 1e12, 0, 319},
  };
  for (const PointCase& c : cases) {
    const NativePoint p = OutputToNative(c.x, c.y, FitLandscape(c.outputWidth, c.outputHeight));
    EXPECT_EQ(p.x, c.nativeX) << "window " << c.outputWidth << "x" << c.outputHeight << " at ("
                              << c.x << ", " << c.y << ")";
    EXPECT_EQ(p.y, c.nativeY) << "window " << c.outputWidth << "x" << c.outputHeight << " at ("
                              << c.x << ", " << c.y << ")";
  }
}

TEST(WindowMappingTest, RotatesASmallFrameAQuarterTurnCounterclockwise) {
  // Native 3 wide, 2 tall:   a b c      landscape 2 wide, 3 tall:   c f
  //                          d e f                                  b e
  //                                                                 a d
  const uint16_t native[] = {'a', 'b', 'c', 'd', 'e', 'f'};
  uint16_t landscape[6] = {};
  RotateToLandscape(native, 3, 2, landscape);
  const uint16_t expected[] = {'c', 'f', 'b', 'e', 'a', 'd'};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(landscape[i], expected[i]) << "index " << i;
}

// What the window shows at a position and where a press there lands must agree: for every
// landscape pixel, a press anywhere on it gives the native pixel whose colour is shown there.
TEST(WindowMappingTest, PressesLandOnThePixelShownUnderThem) {
  std::vector<uint16_t> native(kNativeWidth * kNativeHeight);
  for (int y = 0; y < kNativeHeight; ++y) {
    for (int x = 0; x < kNativeWidth; ++x) {
      native[y * kNativeWidth + x] = static_cast<uint16_t>(y * kNativeWidth + x);  // wraps
    }
  }
  std::vector<uint16_t> landscape(native.size());
  RotateToLandscape(native.data(), kNativeWidth, kNativeHeight, landscape.data());
  const Viewport viewport = FitLandscape(1000, 800);  // scale 3, letterbox (20, 40)
  int mismatches = 0;
  for (int row = 0; row < kLandscapeHeight; ++row) {
    for (int column = 0; column < kLandscapeWidth; ++column) {
      const double x = viewport.x + column * viewport.scale + (column % 3);
      const double y = viewport.y + row * viewport.scale + (row % 3);
      const NativePoint p = OutputToNative(x, y, viewport);
      const NativePoint q = LandscapeToNative(column, row);
      if (p.x != q.x || p.y != q.y ||
          landscape[row * kLandscapeWidth + column] != native[p.y * kNativeWidth + p.x]) {
        ++mismatches;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

struct KeyCase {
  int32_t sdlKey;
  uint32_t virtualKey;
};

TEST(WindowMappingTest, MapsSdlKeysToVirtualKeys) {
  const KeyCase cases[] = {
      {SDLK_a, 'A'},
      {SDLK_q, 'Q'},
      {SDLK_z, 'Z'},
      {SDLK_0, '0'},
      {SDLK_9, '9'},
      {SDLK_SPACE, VK_SPACE},
      {SDLK_RETURN, VK_RETURN},
      {SDLK_KP_ENTER, VK_RETURN},
      {SDLK_ESCAPE, VK_ESCAPE},
      {SDLK_BACKSPACE, VK_BACK},
      {SDLK_TAB, VK_TAB},
      {SDLK_LEFT, VK_LEFT},
      {SDLK_UP, VK_UP},
      {SDLK_RIGHT, VK_RIGHT},
      {SDLK_DOWN, VK_DOWN},
      {SDLK_LSHIFT, VK_SHIFT},
      {SDLK_RSHIFT, VK_SHIFT},
      {SDLK_LCTRL, VK_CONTROL},
      {SDLK_LALT, VK_MENU},
      {SDLK_RALT, VK_MENU},
      {SDLK_F1, 0x70},
      {SDLK_F10, VK_F10},
      {SDLK_F12, 0x7B},
      {SDLK_F13, 0x7C},
      {SDLK_KP_0, 0x60},
      {SDLK_KP_9, 0x69},
      {SDLK_MINUS, 0xBD},
      {SDLK_HOME, 0x24},
      {SDLK_DELETE, 0x2E},
      {SDLK_AUDIOPLAY, kUnknownVirtualKey},
      {SDLK_UNKNOWN, kUnknownVirtualKey},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(VirtualKeyFromSdl(c.sdlKey), c.virtualKey) << "SDL key " << c.sdlKey;
  }
}

// SDL's controller buttons by place: the pad mapping's names, by SDL's own name for each.
TEST(PadButtons, EachSdlButtonIsTheOneInItsPlace) {
  const struct {
    const char* sdlName;
    const char* padName;  // nullptr: no pad button
  } cases[] = {
      {"a", "a"},
      {"b", "b"},
      {"x", "x"},
      {"y", "y"},
      {"back", "back"},
      {"guide", "guide"},
      {"start", "start"},
      {"leftstick", "ls"},
      {"rightstick", "rs"},
      {"leftshoulder", "lb"},
      {"rightshoulder", "rb"},
      {"dpup", "up"},
      {"dpdown", "down"},
      {"dpleft", "left"},
      {"dpright", "right"},
      {"misc1", nullptr},
      {"paddle1", nullptr},
      {"touchpad", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sdlName);
    const SDL_GameControllerButton sdl = SDL_GameControllerGetButtonFromString(c.sdlName);
    ASSERT_NE(sdl, SDL_CONTROLLER_BUTTON_INVALID);
    PadButton button = PadButton::South;
    EXPECT_EQ(PadButtonFromSdl(sdl, button), c.padName != nullptr);
    if (c.padName != nullptr) {
      EXPECT_EQ(PadButtonName(button), c.padName);
    }
  }
  PadButton button = PadButton::South;
  EXPECT_FALSE(PadButtonFromSdl(SDL_CONTROLLER_BUTTON_INVALID, button));
}

}  // namespace
}  // namespace platform::sdl
