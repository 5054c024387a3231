// Putting frames on the window, on a screen the test watches: the scaler writes each pixel as a
// whole block and only the runs that changed; the presenter paints the letterbox once for each
// surface, hands the window system exactly the area that changed, and shows frames when due.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "platform/landscape.h"
#include "platform/sdl/presenter.h"

namespace platform::sdl {
namespace {

// A palette that keeps the colour recognisable: value 10 * colour + 1.
std::vector<uint32_t> TestPalette() {
  std::vector<uint32_t> palette(65536);
  for (uint32_t colour = 0; colour < palette.size(); ++colour) palette[colour] = colour * 10 + 1;
  return palette;
}

TEST(ScaleLandscapeTest, ScalesEachPixelToAWholeBlockInsideThePitch) {
  const uint16_t picture[] = {1, 2, 3, 4, 5, 6};  // 3 wide, 2 tall
  const std::vector<uint32_t> palette = TestPalette();
  constexpr int kScale = 3;
  constexpr int kPitch = 3 * kScale + 2;  // two pixels beyond the picture on each line
  constexpr uint32_t kUntouched = 0xDEADBEEF;
  std::vector<uint32_t> target(kPitch * 2 * kScale + 1, kUntouched);
  ScaleLandscape(picture, nullptr, 3, 2, kScale, palette.data(), target.data(), kPitch);
  for (int y = 0; y < 2 * kScale; ++y) {
    for (int x = 0; x < kPitch; ++x) {
      const uint32_t expected =
          x < 3 * kScale ? palette[picture[(y / kScale) * 3 + x / kScale]] : kUntouched;
      EXPECT_EQ(target[y * kPitch + x], expected) << "(" << x << ", " << y << ")";
    }
  }
  EXPECT_EQ(target.back(), kUntouched);
}

TEST(ScaleLandscapeTest, RescalesOnlyTheRunsThatChanged) {
  constexpr int kWidth = 2 * kScaleChunk + 6;  // two whole runs and a short one
  constexpr int kScale = 2;
  constexpr int kPitch = kWidth * kScale;
  std::vector<uint16_t> previous(kWidth * 2, 7);
  std::vector<uint16_t> picture = previous;
  picture[kWidth + kScaleChunk + 3] = 9;  // row 1, second run
  picture[2 * kScaleChunk + 5] = 9;       // row 0, the short last run
  const std::vector<uint32_t> palette = TestPalette();
  constexpr uint32_t kUntouched = 0xDEADBEEF;
  std::vector<uint32_t> target(kPitch * 2 * kScale, kUntouched);
  ScaleLandscape(picture.data(), previous.data(), kWidth, 2, kScale, palette.data(), target.data(),
                 kPitch);
  for (int y = 0; y < 2 * kScale; ++y) {
    const int row = y / kScale;
    for (int x = 0; x < kPitch; ++x) {
      const int column = x / kScale;
      const int run = column / kScaleChunk;
      const bool rewritten = (row == 0 && run == 2) || (row == 1 && run == 1);
      const uint32_t expected = rewritten ? palette[picture[row * kWidth + column]] : kUntouched;
      EXPECT_EQ(target[y * kPitch + x], expected) << "(" << x << ", " << y << ")";
    }
  }
}

// Without a palette the pixels are widened to 0x00RRGGBB as a table made with ExpandRgb565 would
// have them: the same target and the same rectangles, on random pictures (a few runs changed
// from the picture before, or nothing to compare with) at every scale and with odd widths.
TEST(ScaleLandscapeTest, WideningWithoutAPaletteMatchesTheTable) {
  std::vector<uint32_t> table(65536);
  for (uint32_t colour = 0; colour < table.size(); ++colour) {
    const Rgb8 c = ExpandRgb565(static_cast<uint16_t>(colour));
    table[colour] = (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
  }
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> pixel(0, 65535);
  for (int scale = 1; scale <= 9; ++scale) {
    for (const int width : {320, 3 * kScaleChunk + 7}) {
      for (const bool compare : {false, true}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale << ", width " << width
                                        << (compare ? ", with the picture before" : ""));
        constexpr int kHeight = 24;
        std::vector<uint16_t> previous(static_cast<size_t>(width) * kHeight);
        for (uint16_t& p : previous) p = static_cast<uint16_t>(pixel(random));
        std::vector<uint16_t> picture = previous;
        for (int i = 0; i < 40; ++i) {
          picture[static_cast<size_t>(pixel(random)) % picture.size()] =
              static_cast<uint16_t>(pixel(random));
        }
        const int pitch = width * scale + 3;
        const size_t size = static_cast<size_t>(pitch) * kHeight * scale;
        std::vector<uint32_t> byTable(size, 0xDEADBEEF);
        std::vector<uint32_t> widened(size, 0xDEADBEEF);
        std::vector<Rect> tableRects;
        std::vector<Rect> widenedRects;
        const uint16_t* before = compare ? previous.data() : nullptr;
        ScaleLandscape(picture.data(), before, width, kHeight, scale, table.data(), byTable.data(),
                       pitch, &tableRects);
        ScaleLandscape(picture.data(), before, width, kHeight, scale, nullptr, widened.data(),
                       pitch, &widenedRects);
        EXPECT_EQ(widened, byTable);
        EXPECT_EQ(widenedRects, tableRects);
        EXPECT_FALSE(tableRects.empty());
      }
    }
  }
}

// The rectangles of what was rewritten: bands of changed rows, merged when close, one for all
// when there are too many, and the whole picture when there is nothing to compare with.
TEST(ScaleLandscapeTest, ReportsTheRectanglesItRewrote) {
  constexpr int kWidth = 3 * kScaleChunk;
  constexpr int kHeight = (kMaxChangedRects + 2) * (kBandGap + 1);
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> changes;  // (column, row) of changed pixels
    bool compare;                              // with the previous picture
    std::vector<Rect> expected;
  };
  std::vector<std::pair<int, int>> many;
  for (int i = 0; i <= kMaxChangedRects; ++i) many.emplace_back(0, i * (kBandGap + 1));
  const Case cases[] = {
      {"nothing changed", {}, true, {}},
      {"one pixel: its run, one row", {{40, 7}}, true, {{32, 7, 32, 1}}},
      {"two rows next to each other, runs apart", {{70, 0}, {3, 1}}, true, {{0, 0, 96, 2}}},
      {"rows closer than the gap: one band",
       {{0, 10}, {0, 10 + kBandGap - 1}},
       true,
       {{0, 10, 32, kBandGap}}},
      {"rows the gap apart: two bands",
       {{0, 10}, {90, 10 + kBandGap + 1}},
       true,
       {{0, 10, 32, 1}, {64, 10 + kBandGap + 1, 32, 1}}},
      {"too many bands: one for all",
       many,
       true,
       {{0, 0, 32, kMaxChangedRects * (kBandGap + 1) + 1}}},
      {"no previous picture: all of it", {}, false, {{0, 0, kWidth, kHeight}}},
  };
  const std::vector<uint32_t> palette = TestPalette();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint16_t> previous(kWidth * kHeight, 7);
    std::vector<uint16_t> picture = previous;
    for (const auto& [column, row] : c.changes) picture[row * kWidth + column] = 9;
    std::vector<uint32_t> target(kWidth * kHeight, 0);
    std::vector<Rect> changed{{1, 2, 3, 4}};
    ScaleLandscape(picture.data(), c.compare ? previous.data() : nullptr, kWidth, kHeight, 1,
                   palette.data(), target.data(), kWidth, &changed);
    EXPECT_EQ(changed, c.expected);
  }
}

// The native frame the presenter is handed: 8 wide and 64 tall, so 64 x 8 in landscape, two
// runs of the scaler a row.
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 64;
std::vector<uint16_t> frame;

FrameView TestFrame() { return FrameView{frame.data(), kFrameWidth, kFrameHeight}; }

// Sets the native pixel that shows at landscape (column, row).
void SetShown(int column, int row, uint16_t colour) {
  frame[static_cast<size_t>(column) * kFrameWidth + (kFrameWidth - 1 - row)] = colour;
}

constexpr uint32_t kUntouched = 0xDEADBEEF;

// A window surface that keeps its pixels and notes every call.
class FakeScreen final : public Screen {
 public:
  FakeScreen(int width, int height) { Resize(width, height); }

  void Resize(int width, int height) {
    surface.identity = &pixels;
    surface.width = width;
    surface.height = height;
    pixels.assign(static_cast<size_t>(width) * height, kUntouched);
  }

  bool Get(ScreenSurface& out) override {
    if (!present) return false;
    out = surface;
    return true;
  }
  void FillBlack(const Rect* rect) override {
    const Rect area = rect != nullptr ? *rect : Rect{0, 0, surface.width, surface.height};
    filled.push_back(area);
    for (int y = area.y; y < area.y + area.height; ++y) {
      for (int x = area.x; x < area.x + area.width; ++x) pixels[y * surface.width + x] = 0;
    }
  }
  bool Lock(uint32_t*& out, int& pitch, const uint32_t*& colours) override {
    ++locks;
    out = pixels.data();
    pitch = surface.width;
    colours = palette.data();
    return true;
  }
  void Unlock() override {}
  bool Blit(const uint16_t*, int width, int height, const Rect& target) override {
    blits.push_back({width, height, target});
    return true;
  }
  void Update(const std::vector<Rect>& rects) override { updates.push_back(rects); }
  void UpdateAll() override { ++updatesAll; }

  // Forgets the calls so far.
  void Clear() {
    filled.clear();
    updates.clear();
    updatesAll = 0;
    locks = 0;
    blits.clear();
  }

  struct Blitted {
    int width;
    int height;
    Rect target;
  };
  ScreenSurface surface{nullptr, 0, 0, true};
  bool present = true;
  std::vector<uint32_t> pixels;
  std::vector<uint32_t> palette = TestPalette();
  std::vector<Rect> filled;
  std::vector<std::vector<Rect>> updates;
  int updatesAll = 0;
  int locks = 0;
  std::vector<Blitted> blits;
};

// A surface of 150 x 20 shows the 64 x 8 picture at scale 2 at (11, 2): a letterbox on all four
// sides.
constexpr int kSurfaceWidth = 150;
constexpr int kSurfaceHeight = 20;
const Rect kViewport{11, 2, 128, 16};
const std::vector<Rect> kBands = {
    {0, 0, 150, 2}, {0, 18, 150, 2}, {0, 2, 11, 16}, {139, 2, 11, 16}};

class PresenterTest : public testing::Test {
 protected:
  void SetUp() override { frame.assign(kFrameWidth * kFrameHeight, 7); }

  // Hands the presenter the current frame as a changed one and renders it.
  void Show() {
    presenter.FrameHanded();
    presenter.FrameChanged(0);
    ASSERT_TRUE(presenter.Render(screen));
  }

  // The surface shows the frame scaled in the viewport and black around it.
  void ExpectSurfaceShowsTheFrame() {
    std::vector<uint16_t> landscape(frame.size());
    RotateToLandscape(frame.data(), kFrameWidth, kFrameHeight, landscape.data());
    int wrong = 0;
    for (int y = 0; y < kSurfaceHeight; ++y) {
      for (int x = 0; x < kSurfaceWidth; ++x) {
        const bool inside = x >= kViewport.x && x < kViewport.x + kViewport.width &&
                            y >= kViewport.y && y < kViewport.y + kViewport.height;
        const uint32_t expected =
            inside ? screen.palette[landscape[((y - kViewport.y) / 2) * kFrameHeight +
                                              (x - kViewport.x) / 2]]
                   : 0;
        if (screen.pixels[y * kSurfaceWidth + x] != expected) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  FakeScreen screen{kSurfaceWidth, kSurfaceHeight};
  Presenter presenter{TestFrame, 1000};
};

TEST_F(PresenterTest, PaintsTheLetterboxOnceForEachSurface) {
  Show();
  EXPECT_EQ(screen.filled, kBands);
  EXPECT_EQ(screen.updatesAll, 1);
  EXPECT_TRUE(screen.updates.empty());
  ExpectSurfaceShowsTheFrame();

  // The next frames on the same surface leave the letterbox alone.
  for (int i = 0; i < 3; ++i) {
    screen.Clear();
    SetShown(i, 0, static_cast<uint16_t>(100 + i));
    Show();
    EXPECT_TRUE(screen.filled.empty()) << "frame " << i;
  }
  ExpectSurfaceShowsTheFrame();

  // Exposed: handed over whole, still not painted again.
  screen.Clear();
  presenter.NeedRedraw();
  ASSERT_TRUE(presenter.Render(screen));
  EXPECT_TRUE(screen.filled.empty());
  EXPECT_EQ(screen.locks, 0);  // the surface still holds the picture
  EXPECT_EQ(screen.updatesAll, 1);

  // A new surface of the same size (SDL makes one on a resize) is painted again, and so is one
  // of another size, even when nobody said the old one went.
  screen.Clear();
  presenter.SurfaceReplaced();
  screen.Resize(kSurfaceWidth, kSurfaceHeight);
  ASSERT_TRUE(presenter.Render(screen));
  EXPECT_EQ(screen.filled, kBands);
  EXPECT_EQ(screen.updatesAll, 1);
  ExpectSurfaceShowsTheFrame();

  screen.Clear();
  screen.Resize(kSurfaceWidth + 2, kSurfaceHeight);
  presenter.NeedRedraw();
  ASSERT_TRUE(presenter.Render(screen));
  const std::vector<Rect> wider = {
      {0, 0, 152, 2}, {0, 18, 152, 2}, {0, 2, 12, 16}, {140, 2, 12, 16}};
  EXPECT_EQ(screen.filled, wider);
}

TEST_F(PresenterTest, HandsOnTheAreaThatChanged) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> changes;  // landscape (column, row) of changed pixels
    bool exposed;                              // the window lost its contents meanwhile
    std::vector<std::vector<Rect>> updates;    // the rectangles handed on, in window pixels
    int updatesAll;                            // and the times the whole window was
  };
  const Case cases[] = {
      {"one pixel: its run of its row", {{40, 3}}, false, {{{11 + 64, 2 + 6, 64, 2}}}, 0},
      {"two rows together: one band", {{0, 1}, {0, 2}}, false, {{{11, 2 + 2, 64, 4}}}, 0},
      {"both runs of a row", {{5, 0}, {60, 0}}, false, {{{11, 2, 128, 2}}}, 0},
      {"rows the band gap apart: two bands",
       {{0, 0}, {33, kBandGap + 1}},
       false,
       {{{11, 2, 64, 2}, {11 + 64, 2 + 2 * (kBandGap + 1), 64, 2}}},
       0},
      {"a frame the same as the one shown: nothing", {}, false, {}, 0},
      {"exposed: all of it", {{40, 3}}, true, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame.assign(kFrameWidth * kFrameHeight, 7);
    presenter.SurfaceReplaced();
    Show();
    screen.Clear();
    for (const auto& [column, row] : c.changes) SetShown(column, row, 9);
    if (c.exposed) presenter.NeedRedraw();
    Show();
    EXPECT_TRUE(screen.filled.empty());
    EXPECT_EQ(screen.updates, c.updates);
    EXPECT_EQ(screen.updatesAll, c.updatesAll);
    ExpectSurfaceShowsTheFrame();
  }
}

TEST_F(PresenterTest, BlackBeforeTheFirstFrameIsTheLetterbox) {
  ASSERT_TRUE(presenter.Render(screen));
  EXPECT_EQ(screen.filled, (std::vector<Rect>{{0, 0, kSurfaceWidth, kSurfaceHeight}}));
  EXPECT_EQ(screen.locks, 0);
  EXPECT_EQ(screen.updatesAll, 1);
  // The first frame comes on the black surface: drawn whole, the letterbox left as it is.
  screen.Clear();
  Show();
  EXPECT_TRUE(screen.filled.empty());
  EXPECT_EQ(screen.updatesAll, 1);
  ExpectSurfaceShowsTheFrame();
}

TEST_F(PresenterTest, OtherSurfacesGetThePictureConvertedAndWhole) {
  screen.surface.direct = false;
  Show();
  ASSERT_EQ(screen.blits.size(), 1u);
  EXPECT_EQ(screen.blits[0].width, kFrameHeight);
  EXPECT_EQ(screen.blits[0].height, kFrameWidth);
  EXPECT_EQ(screen.blits[0].target, kViewport);
  screen.Clear();
  SetShown(40, 3, 9);
  Show();
  EXPECT_EQ(screen.blits.size(), 1u);
  EXPECT_EQ(screen.locks, 0);
  EXPECT_TRUE(screen.updates.empty());
  EXPECT_EQ(screen.updatesAll, 1);
}

TEST_F(PresenterTest, WithoutASurfaceNothingIsDrawnAndTheFrameWaits) {
  screen.present = false;
  presenter.FrameHanded();
  presenter.FrameChanged(0);
  EXPECT_FALSE(presenter.Render(screen));
  screen.present = true;
  ASSERT_TRUE(presenter.Render(screen));
  EXPECT_EQ(screen.filled, kBands);
  EXPECT_EQ(screen.locks, 1);
  ExpectSurfaceShowsTheFrame();
}

// When a frame is put on the screen: times in milliseconds (the presenter's counter runs a
// thousand counts a millisecond), the display refreshing every 16 ms.
TEST(PresenterDueTest, ShowsFramesWhenTheWindowCanShowThem) {
  struct Case {
    const char* what;
    bool shown;
    bool haveFrame;
    bool changed;  // an unshown frame waits
    int changedAt;
    bool lastShown;  // a frame was shown before, at 0
    bool justChanged;
    int now;
    bool due;
  };
  const Case cases[] = {
      {"a hidden window", false, true, true, 100, false, true, 100, false},
      {"nothing new", true, true, false, 0, true, false, 100, false},
      {"a new frame just now", true, true, true, 100, true, true, 100, true},
      {"a new frame within the refresh: at once", true, true, true, 10, true, true, 10, true},
      {"a settled frame within the refresh", true, true, true, 1, true, false, 10, false},
      {"a settled frame after the refresh", true, true, true, 1, true, false, 16, true},
      {"a frame still settling", true, true, true, 100, true, false, 105, false},
      {"a frame settled", true, true, true, 100, true, false, 108, true},
      {"no frame yet, window just shown", true, false, false, 0, false, false, 49, false},
      {"no frame yet for a while", true, false, false, 0, false, false, 50, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Presenter presenter(TestFrame, 1000);
    presenter.SetShowInterval(16 * 1000);
    presenter.WindowShown(0);
    presenter.NeedRedraw();
    if (c.haveFrame) presenter.FrameHanded();
    if (c.lastShown) {
      presenter.Rendered(0);
      FakeScreen screen(kSurfaceWidth, kSurfaceHeight);
      frame.assign(kFrameWidth * kFrameHeight, 7);
      presenter.FrameChanged(0);
      presenter.Render(screen);  // clears what waits
    }
    if (c.changed) presenter.FrameChanged(static_cast<uint64_t>(c.changedAt) * 1000);
    EXPECT_EQ(presenter.Due(c.justChanged, c.shown, static_cast<uint64_t>(c.now) * 1000), c.due);
  }
}

}  // namespace
}  // namespace platform::sdl
