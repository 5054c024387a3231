// The headless driver: events at virtual ticks, the clock, the time limit, frames and
// screenshots, scripts.

#include <algorithm>
#include <cstring>
#include <fstream>

#include "platform/frames.h"
#include "platform/gx.h"
#include "platform/headless/headless_driver.h"
#include "platform/input.h"
#include "platform_fixture.h"
#include "png_reader.h"

namespace {

using platform::HeadlessDriver;
using platform::HostEvent;
using platform_test::CoreTest;
using platform_test::Event;
using platform_test::FrameHashes;
using platform_test::MakeWindow;
using platform_test::Message;
using platform_test::TempDir;
using test_support::ReadPng;
using Kind = platform::HostInput::Kind;

// Drives the core through a real headless driver on a virtual clock. A test calls Start, schedules
// events or loads a script, then looks for messages; the looks themselves move time on, so no test
// waits for real time. Tests that need no window skip Start and make a driver of their own.
class HeadlessTest : public CoreTest {
 protected:
  // The clock begins at startTick and moves by step milliseconds on a look that finds nothing due.
  // The driver is installed before the window is made, so the window comes up under it.
  void Start(uint32_t startTick = 0, uint32_t step = 1) {
    driver_ = std::make_unique<HeadlessDriver>(startTick, step);
    platform::SetDriver(driver_.get());
    window_ = MakeWindow();
    ASSERT_NE(window_, nullptr);
  }
  // Everything that arrives in one look at an empty queue and the looks that follow until
  // it is empty again.
  std::vector<Message> Drain() {
    std::vector<Message> got;
    MSG msg;
    // The look that ends the loop is an empty one, so it also moves the clock on by one step. Work
    // that yields no message, such as a screenshot, is carried out by these looks too.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // WM_QUIT belongs to the thread and not to a window, so its handle is null.
      EXPECT_EQ(msg.hwnd, msg.message == WM_QUIT ? nullptr : window_);
      got.push_back({msg.message, msg.wParam, msg.lParam});
    }
    return got;
  }
  HeadlessDriver& driver() { return *driver_; }

  std::unique_ptr<HeadlessDriver> driver_;
  HWND window_ = nullptr;
};

// Packs a point the way mouse messages do, x in the low 16 bits and y above: At(3, 4) is 262147.
// It holds for coordinates from 0 up, since a negative x would set the upper bits as well.
LPARAM At(int x, int y) { return x | (y << 16); }
// The Win32 key-up bits: a repeat count of 1, bit 30 for a key that was down before, and bit 31
// for a key being released, together 0xC0000001.
constexpr LPARAM kKeyUpFlags = LPARAM{1} | (LPARAM{1} << 30) | (LPARAM{1} << 31);

// Each kind of event reaches the input translator (whose rules input_test.cpp tables).
TEST_F(HeadlessTest, HostEventsGoThroughTheInputTranslator) {
  Start(1000);
  // The first point lies outside the 240 by 320 screen and comes back clamped to (239, 0). The
  // last key follows Close, so it must leave no message after WM_QUIT.
  const std::vector<HostEvent> events = {
      Event(Kind::StylusDown, 240, -3), Event(Kind::StylusMove, 3, 4),
      Event(Kind::StylusUp, 3, 4),      Event(Kind::KeyDown, 0, 0, 'A'),
      Event(Kind::KeyUp, 0, 0, 'A'),    Event(Kind::FocusLost),
      Event(Kind::FocusGained),         Event(Kind::Close),
      Event(Kind::KeyDown, 0, 0, 'B'),
  };
  for (const HostEvent& e : events) driver().Schedule(1000, e);
  EXPECT_EQ(Drain(), (std::vector<Message>{{WM_LBUTTONDOWN, MK_LBUTTON, At(239, 0)},
                                           {WM_MOUSEMOVE, MK_LBUTTON, At(3, 4)},
                                           {WM_LBUTTONUP, 0, At(3, 4)},
                                           {WM_KEYDOWN, 'A', 1},
                                           {WM_KEYUP, 'A', kKeyUpFlags},
                                           {WM_ACTIVATE, WA_INACTIVE, 0},
                                           {WM_KILLFOCUS, 0, 0},
                                           {WM_ACTIVATE, WA_ACTIVE, 0},
                                           {WM_SETFOCUS, 0, 0},
                                           {WM_QUIT, 0, 0}}));
  EXPECT_EQ(GetForegroundWindow(), window_);
}

TEST_F(HeadlessTest, ClockAdvancesOnlyWhenNothingIsDueAndCountsAcrossTheWrap) {
  const uint32_t start = 0xFFFFFFF0u;
  Start(start, 5);
  driver().Schedule(start + 0x20, Event(Kind::KeyDown, 0, 0, 'A'));  // after the wrap: 0x10
  // B is scheduled second but is due first. A's tick has wrapped to 0x10, which is numerically
  // below the start, so comparing the bare tick values would deliver A first.
  driver().Schedule(start, Event(Kind::KeyDown, 0, 0, 'B'));
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>('B'));
  EXPECT_EQ(GetTickCount(), start) << "an event already due does not move the clock";
  int looks = 0;
  while (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ++looks;
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>('A'));
  EXPECT_EQ(looks, 6) << "empty looks at 5, 10 ... 30 ms; the event fires on the one at 35";
  // Seven steps of 5 ms make 35, and 0xFFFFFFF0 + 35 wraps to 0x13. The seventh look moves the
  // clock past the due time of 32 ms and delivers the key in the same call, so an event can arrive
  // up to a step late.
  EXPECT_EQ(GetTickCount(), 0x13u);
  driver().SetTick(0x7FFFFFFF);
  EXPECT_EQ(GetTickCount(), 0x7FFFFFFFu);
}

TEST_F(HeadlessTest, TimeLimitClosesTheWindowOnceAndInputStops) {
  Start(50, 10);
  // The limit is a length counted from the start tick: 50 + 100 ends the run at 150. The key at
  // 250 lies beyond it.
  driver().SetTimeLimit(100);
  driver().Schedule(50 + 200, Event(Kind::KeyDown, 0, 0, 'A'));
  MSG msg;
  int looks = 0;
  while (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ++looks;
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 0u);
  EXPECT_EQ(looks, 9) << "ten steps of 10 ms reach the limit";
  EXPECT_EQ(GetTickCount(), 150u);
  // At 10 ms a look, 300 looks would carry the clock far past the key at 250, so silence here
  // shows that the key was dropped and that the quit is not repeated.
  for (int i = 0; i < 300; ++i) {
    ASSERT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "closed: nothing more";
  }
}

TEST_F(HeadlessTest, FramesAreKeptAndScreenshotsShowTheLandscapeView) {
  Start();
  ASSERT_NE(GXOpenDisplay(window_, GX_FULLSCREEN), 0);
  auto* frame = static_cast<uint16_t*>(GXBeginDraw());
  ASSERT_NE(frame, nullptr);
  std::fill(frame, frame + 240 * 320, uint16_t{0});
  // Native corners and one mid-grey, which shows the bit replication.
  frame[0 * 240 + 239] = 0xF800;  // native top right: landscape top left
  frame[0 * 240 + 0] = 0x07E0;    // native top left: landscape bottom left
  frame[319 * 240 + 0] = 0x001F;  // native bottom left: landscape bottom right
  frame[319 * 240 + 239] = 0xFFFF;
  frame[100 * 240 + 30] = 0x8410;
  ASSERT_EQ(GXEndDraw(), 1);
  ASSERT_EQ(driver().FrameCount(), 1u);
  EXPECT_EQ(platform::LastFrame().width, 240);
  EXPECT_EQ(platform::LastFrame().height, 320);
  EXPECT_EQ(platform::LastFrame().pixels[100 * 240 + 30], 0x8410);
  // The same picture again hashes the same; one pixel changed, differently.
  ASSERT_EQ(GXBeginDraw(), frame);
  FrameHashes hashes;
  // Attached only after the first frame, so the hashes are those of the next three: two equal
  // pictures and one with a changed pixel.
  platform::SetFrameObserver(&hashes);
  GXEndDraw();
  ASSERT_EQ(GXBeginDraw(), frame);
  GXEndDraw();
  ASSERT_EQ(GXBeginDraw(), frame);
  frame[5] = 1;
  GXEndDraw();
  // The observer is a pointer to a local, so it has to be taken out before that local goes away.
  platform::SetFrameObserver(nullptr);
  ASSERT_EQ(hashes.hashes.size(), 3u);
  EXPECT_EQ(hashes.hashes[0], hashes.hashes[1]);
  EXPECT_NE(hashes.hashes[1], hashes.hashes[2]);
  ASSERT_EQ(GXBeginDraw(), frame);
  // Puts the changed pixel back, so the screenshot below shows only the five marked pixels on
  // black.
  frame[5] = 0;
  GXEndDraw();

  TempDir dir;
  const std::string path = (dir.path() / "shot.png").string();
  // The clock still stands at 0, so the screenshot is due at once, but the file is written only
  // when Drain looks at the queue.
  driver().Schedule(0, platform::Screenshot{path});
  Drain();
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(ReadPng(path, width, height, rgb));
  ASSERT_EQ(width, 320);
  ASSERT_EQ(height, 240);
  auto pixel = [&](int x, int y) {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  // The view is the native picture turned: native column x, row y lands at landscape (y, 239 - x).
  // Native (239, 0) therefore becomes (0, 0), and native (0, 319) becomes (319, 239).
  EXPECT_EQ(pixel(0, 0), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(pixel(0, 239), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(pixel(319, 239), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ(pixel(319, 0), (std::vector<int>{255, 255, 255}));
  // Native (30, 100) lands at (100, 209). 0x8410 holds 16, 32 and 16 in 5, 6 and 5 bits; repeating
  // the top bits below gives 128 + 4 = 132 for red and blue and 128 + 2 = 130 for green.
  EXPECT_EQ(pixel(100, 239 - 30), (std::vector<int>{132, 130, 132}));
  EXPECT_EQ(pixel(1, 1), (std::vector<int>{0, 0, 0}));

  // A script's screenshot takes the rest of its line, blanks inside kept, a comment cut.
#ifdef _WIN32
  const char* name = "my  shot 1.png";  // Windows allows no tab in a file name
#else
  const char* name = "my  shot\t1.png";
#endif
  const std::string spaced = (dir.path() / name).string();
  const std::string script = (dir.path() / "shots.txt").string();
  // The blanks before the name and those between it and the # are not part of it. The stream is a
  // temporary that closes at the end of the statement, so the script is fully on disk before it is
  // loaded.
  std::ofstream(script) << "0\tscreenshot  " << spaced << " \t# the rest is a comment\n";
  std::string error;
  ASSERT_TRUE(driver().LoadScript(script, error)) << error;
  Drain();
  EXPECT_TRUE(ReadPng(spaced, width, height, rgb)) << spaced;

  // The folder "no" was never made, so the file cannot be opened; the error has to name the path.
  EXPECT_FALSE(platform::SaveLastFrame((dir.path() / "no" / "such.png").string(), error));
  EXPECT_NE(error.find("such.png"), std::string::npos) << error;
}

// What a window driver asks to redraw only on change: once it has switched the tracking on, each
// frame against the one before (the first one compared counts as changed); while it is off,
// every frame counts as changed, however often it is asked.
TEST_F(HeadlessTest, EachFrameIsComparedWithTheOneBeforeWhileTracked) {
  Start();
  ASSERT_NE(GXOpenDisplay(window_, GX_FULLSCREEN), 0);
  auto* frame = static_cast<uint16_t*>(GXBeginDraw());
  ASSERT_NE(frame, nullptr);
  std::fill(frame, frame + 240 * 320, uint16_t{0x1234});
  GXEndDraw();
  EXPECT_TRUE(platform::LastFrameChanged()) << "the first frame";
  enum Track { Keep, On, Off };
  struct Step {
    Track track;  // switched before the frame is presented
    int pixel;    // changed before the frame is presented, or -1
    bool changed;
  };
  // Switching the tracking on starts afresh, so an unchanged picture still counts as changed once,
  // also after an Off. The pixels touched are the very first, the very last (76799) and one in the
  // middle, so a comparison that stops short at either end is caught.
  const Step steps[] = {{Keep, -1, true},
                        {Keep, -1, true},
                        {On, -1, true},
                        {Keep, -1, false},
                        {Keep, 0, true},
                        {Keep, -1, false},
                        {Keep, 240 * 320 - 1, true},
                        {Keep, -1, false},
                        {Off, -1, true},
                        {Keep, -1, true},
                        {On, -1, true},
                        {Keep, 120 * 240 + 7, true},
                        {Keep, -1, false}};
  uint16_t value = 0x1234;
  int index = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(index++);
    if (step.track != Keep) platform::TrackFrameChanges(step.track == On);
    ASSERT_EQ(GXBeginDraw(), frame);
    // Counting up gives each touched pixel a value it did not hold before. The last one written is
    // 0x1237, at 120 * 240 + 7, which is what the check after the close reads.
    if (step.pixel >= 0) frame[step.pixel] = ++value;
    GXEndDraw();
    EXPECT_EQ(platform::LastFrameChanged(), step.changed) << "pixel " << step.pixel;
    EXPECT_EQ(platform::LastFrame().pixels, frame) << "kept where it lies, not copied";
  }
  GXCloseDisplay();
  // Reads through LastFrame and not through frame, because closing may take away the store that
  // frame points into.
  EXPECT_EQ(platform::LastFrame().pixels[120 * 240 + 7], value) << "kept once its store goes";
}

TEST_F(HeadlessTest, ScreenshotWithoutAFrameFails) {
  Start();
  std::string error;
  EXPECT_FALSE(platform::SaveLastFrame("never.png", error));
  EXPECT_NE(error.find("never.png"), std::string::npos);
}

TEST_F(HeadlessTest, RaisingFromTheBackgroundGivesFocusBack) {
  Start();
  driver().Schedule(0, Event(Kind::FocusLost));
  Drain();
  // Raising a window that lost the focus asks the driver once, and the activation comes as queued
  // messages, which the next Drain collects. A second raise with the window in front queues
  // nothing.
  EXPECT_TRUE(SetForegroundWindow(window_));
  EXPECT_EQ(driver().RaiseCount(), 1);
  EXPECT_EQ(Drain(), (std::vector<Message>{{WM_ACTIVATE, WA_ACTIVE, 0}, {WM_SETFOCUS, 0, 0}}));
  EXPECT_TRUE(SetForegroundWindow(window_));
  EXPECT_TRUE(Drain().empty()) << "already in front";
}

std::string WriteFile(const TempDir& dir, const std::string& name, const std::string& text) {
  const std::string path = (dir.path() / name).string();
  // The temporary stream closes at the end of the statement, so the text is complete when the
  // caller loads it. Opening truncates, which lets a test write the same name again for each of
  // its cases.
  std::ofstream(path) << text;
  return path;
}

TEST_F(HeadlessTest, ScriptEventsArriveAtTheirTicksInOrder) {
  TempDir dir;
  // The lines are out of tick order on purpose. A key command is a press with its release one tick
  // later, so space goes up at 4, ahead of the keydown written below it. Pads 0 and 2 share one
  // hold: the trigger adds no second press, pad-up on 0 does not lift, and removing pad 2 does.
  // Losing the focus lifts the hold begun by back.
  const std::string path = WriteFile(dir, "input.txt",
                                     "# a comment\n"
                                     "\n"
                                     "   3 key space   # trailing comment\n"
                                     "2 up 5 6\n"
                                     "2 move 7 8            # lifted: no message\n"
                                     "0 down 1 2\n"
                                     "4 keydown a\n"
                                     "0004 keyup 0x41\n"
                                     "5\tkeydown \t27\t\n"
                                     "5 pad-down A\n"
                                     "5 pad-trigger rt 30000 2   # joins the hold\n"
                                     "5 pad-up a 0\n"
                                     "6 pad-removed 2             # the last: lifted\n"
                                     "6 pad-down back 1\n"
                                     "6 focus-lost\n"
                                     "7 close\n");
  // Two ticks before the wrap, so the script's ticks from 2 on fall after it.
  Start(0xFFFFFFFEu);
  std::string error;
  ASSERT_TRUE(driver().LoadScript(path, error)) << error;
  std::vector<std::pair<uint32_t, Message>> got;
  MSG msg;
  for (int i = 0; i < 20; ++i) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // Unsigned subtraction gives the script's own tick across the wrap: a clock of 1 less
      // 0xFFFFFFFE is 3.
      got.push_back({GetTickCount() - 0xFFFFFFFEu, {msg.message, msg.wParam, msg.lParam}});
    }
  }
  const std::vector<std::pair<uint32_t, Message>> expected = {
      {0, {WM_LBUTTONDOWN, MK_LBUTTON, At(1, 2)}},
      {2, {WM_LBUTTONUP, 0, At(5, 6)}},
      {3, {WM_KEYDOWN, VK_SPACE, 1}},
      {4, {WM_KEYUP, VK_SPACE, kKeyUpFlags}},
      {4, {WM_KEYDOWN, 'A', 1}},
      {4, {WM_KEYUP, 'A', kKeyUpFlags}},
      {5, {WM_KEYDOWN, VK_ESCAPE, 1}},
      {5, {WM_LBUTTONDOWN, MK_LBUTTON, At(155, 165)}},
      {6, {WM_LBUTTONUP, 0, At(155, 165)}},
      {6, {WM_LBUTTONDOWN, MK_LBUTTON, At(85, 165)}},
      {6, {WM_ACTIVATE, WA_INACTIVE, 0}},
      {6, {WM_KILLFOCUS, 0, 0}},
      {6, {WM_LBUTTONUP, 0, At(85, 165)}},
      {7, {WM_QUIT, 0, 0}},
  };
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].first, expected[i].first) << i;
    EXPECT_EQ(got[i].second, expected[i].second) << i;
  }
}

TEST_F(HeadlessTest, ScriptErrorsNameTheFileAndLine) {
  TempDir dir;
  const struct {
    std::string text;
    std::string expected;  // after "<path>:"
  } cases[] = {
      {"x down 1 2\n", "1: bad tick 'x'"},
      {"# ok\n5 jump\n", "2: unknown command 'jump'"},
      {"5 down 1\n", "1: down needs two whole numbers X Y"},
      {"5 move 1 two\n", "1: move needs two whole numbers X Y"},
      {"5 move 1 +2\n", "1: move needs two whole numbers X Y"},
      {"5 close\v\n", "1: unknown command 'close\\x0b'"},
      {"5 key\n", "1: key needs one key"},
      {"5 key sp\n", "1: key needs one key"},
      {"5 keydown 256\n", "1: keydown needs one key"},
      {"5 close now\n", "1: close takes no arguments"},
      {"5 screenshot\n", "1: screenshot needs a file name"},
      {"5 pad-down\n", "1: pad-down needs a button and may name a pad"},
      {"5 pad-up select\n", "1: pad-up needs a button and may name a pad"},
      {"5 pad-down a -1\n", "1: pad-down needs a button and may name a pad"},
      {"5 pad-trigger rt\n", "1: pad-trigger needs a trigger (lt or rt), a value 0 to 32767"},
      {"5 pad-trigger start 5\n", "1: pad-trigger needs a trigger (lt or rt)"},
      {"5 pad-removed 1 2\n", "1: pad-removed may name a pad and takes nothing else"},
      {"4294967296 close\n", "1: bad tick '4294967296'"},
      {"-1 close\n", "1: bad tick '-1'"},
      {"7\n", "1: missing command"},
  };
  Start();
  for (const auto& c : cases) {
    const std::string path = WriteFile(dir, "bad.txt", c.text);
    std::string error;
    EXPECT_FALSE(driver().LoadScript(path, error)) << c.text;
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The expected texts may stop short of the full message.
    EXPECT_EQ(error.rfind(path + ":" + c.expected, 0), 0u) << error;
  }
  std::string error;
  EXPECT_FALSE(driver().LoadScript((dir.path() / "missing.txt").string(), error));
  EXPECT_NE(error.find("missing.txt"), std::string::npos) << error;
  // A script that failed schedules nothing.
  MSG msg;
  // Twenty looks at 1 ms each pass ticks 5 and 7, where most of the bad lines would have fired.
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

// An event past the time limit never happens: the first such line is named, and the run is
// known to end at the limit or at the first close before it.
TEST_F(HeadlessTest, ScriptEventsPastTheTimeLimitAreNamed) {
  TempDir dir;
  const struct {
    const char* text;
    const char* late;  // after "PATH:"
    uint64_t longest;
  } cases[] = {
      {"10 down 1 1\n1000 up 1 1\n", "", 1000},
      {"10 down 1 1\n1000 close\n500 close\n", "", 500},
      {"1000 key a\n",
       "1: tick 1001 is past the time limit of a headless run (1000 ms): this "
       "event and those after it never happen",
       1000},
      {"0 down 1 1\n# late\n2000 up 1 1\n1500 close\n1001 key b\n",
       "3: tick 2000 is past the time limit of a headless run (1000 ms): this event and those "
       "after it never happen",
       1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A new driver for each case, so no events are left over from the case before. It is never
    // installed: both answers are known from loading alone.
    HeadlessDriver driver;
    driver.SetTimeLimit(1000);
    const std::string path = WriteFile(dir, "late.txt", c.text);
    std::string error;
    // Late events do not make the load fail; they are only reported through LateEvents.
    ASSERT_TRUE(driver.LoadScript(path, error)) << error;
    EXPECT_EQ(driver.LateEvents(), *c.late == 0 ? std::string() : path + ":" + c.late);
    EXPECT_EQ(driver.LongestRun(), c.longest);
  }
}

// However the lines are ordered, events arrive by tick, ties in the order written, after the
// events scheduled before the script.
TEST_F(HeadlessTest, ScriptLinesInAnyOrderAreScheduledByTick) {
  TempDir dir;
  std::string text;
  for (int tick = 300; tick >= 2; --tick)
    text += std::to_string(tick) + " move 1 " + std::to_string(tick) + "\n";
  // The press that the moves depend on is written almost last: a move while the stylus is up gives
  // no message, so this also fails if the sort is wrong. The second move at tick 5 follows the
  // first in the file and must arrive after it.
  text += "5 move 7 7\n1 down 0 0\n301 up 0 0\n";
  const std::string path = WriteFile(dir, "reversed.txt", text);
  Start();
  // Scheduled before the script is loaded, so at tick 5 it comes ahead of both moves.
  driver().Schedule(5, Event(Kind::KeyDown, 0, 0, 'Q'));
  std::string error;
  ASSERT_TRUE(driver().LoadScript(path, error)) << error;
  std::vector<std::pair<uint32_t, Message>> got;
  MSG msg;
  // Ends at the release, which has the highest tick; the cap of 1000 looks keeps a lost release
  // from looping forever.
  for (int i = 0; i < 1000 && (got.empty() || got.back().second.message != WM_LBUTTONUP); ++i) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      got.push_back({GetTickCount(), {msg.message, msg.wParam, msg.lParam}});
    }
  }
  std::vector<std::pair<uint32_t, Message>> expected = {
      {1, {WM_LBUTTONDOWN, MK_LBUTTON, At(0, 0)}}};
  for (uint32_t tick = 2; tick <= 300; ++tick) {
    if (tick == 5) expected.push_back({5, {WM_KEYDOWN, 'Q', 1}});
    expected.push_back({tick, {WM_MOUSEMOVE, MK_LBUTTON, At(1, static_cast<int>(tick))}});
    if (tick == 5) expected.push_back({5, {WM_MOUSEMOVE, MK_LBUTTON, At(7, 7)}});
  }
  expected.push_back({301, {WM_LBUTTONUP, 0, At(0, 0)}});
  EXPECT_EQ(got, expected);
}

// A small stand-in for a game: its frames depend on input and ticks.
std::vector<uint64_t> PlayScript(const std::string& path) {
  // Each run starts from a reset core and a new driver at tick 0, so nothing carries over from the
  // run before.
  platform::ResetCore();
  HeadlessDriver driver(0, 1);
  // Makes sure a WM_QUIT comes even from a script with no close, since that message is the only
  // way out of the loop below.
  driver.SetTimeLimit(2000);
  std::string error;
  EXPECT_TRUE(driver.LoadScript(path, error)) << error;
  platform::SetDriver(&driver);
  FrameHashes hashes;
  platform::SetFrameObserver(&hashes);
  HWND window = MakeWindow();
  GXOpenDisplay(window, GX_FULLSCREEN);
  int y = 0;
  bool held = false;
  for (bool stop = false; !stop;) {
    MSG msg;
    // The empty look that ends this loop moves the clock on, so two passes of the outer loop do
    // not draw at the same tick.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) stop = true;
      if (msg.message == WM_LBUTTONDOWN) held = true;
      if (msg.message == WM_LBUTTONUP) held = false;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (GetForegroundWindow() == window && GetTickCount() % 7 == 0) {
      // Adding 319 modulo 320 steps back by one without going negative: from 0 it gives 319.
      // Holding the stylus thus reverses the marker, which ties the picture to the input.
      y = (y + (held ? 319 : 1)) % 320;
      if (auto* frame = static_cast<uint16_t*>(GXBeginDraw())) {
        // The tick fills the whole picture. The limit of 2000 keeps it well inside 16 bits, so no
        // two frames of a run are alike.
        std::fill(frame, frame + 240 * 320, static_cast<uint16_t>(GetTickCount()));
        frame[y * 240 + 120] = 0xFFFF;
        GXEndDraw();
      }
    }
  }
  // The driver and the observer are both locals of this function, so the core has to let go of
  // them before it returns.
  platform::SetDriver(nullptr);
  platform::SetFrameObserver(nullptr);
  return hashes.hashes;
}

TEST_F(HeadlessTest, SameScriptSameFrames) {
  TempDir dir;
  const std::string path =
      WriteFile(dir, "play.txt",
                "10 down 100 100\n300 up 100 100\n400 focus-lost\n600 focus-gained\n"
                "700 down 5 5\n900 up 5 5\n1500 close\n");
  const std::vector<uint64_t> first = PlayScript(path);
  const std::vector<uint64_t> second = PlayScript(path);
  // About 185 frames are expected: there are 214 multiples of 7 up to 1500, and 28 of them fall
  // while the window is in the background. The bound guards against two empty runs comparing
  // equal.
  EXPECT_GT(first.size(), 100u);
  EXPECT_EQ(first, second);
  std::vector<uint64_t> sorted = first;
  std::sort(sorted.begin(), sorted.end());
  // unique only finds neighbours that are equal, hence the sort, which is done on a copy. If it
  // returns the old end, no hash occurred twice.
  EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end())
      << "different frames hash differently";
}

}  // namespace
