// The input translator: host-level input and the messages it posts.
#include "platform/input.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform_fixture.h"

namespace {

using platform::HostInput;
using platform_test::CoreTest;
using platform_test::Event;
using platform_test::MakeWindow;
using platform_test::Message;
using platform_test::SpyDriver;
using Kind = HostInput::Kind;

LPARAM At(int x, int y) { return x | (y << 16); }
constexpr LPARAM kAlt = LPARAM{1} << 29;
constexpr LPARAM kPrevious = LPARAM{1} << 30;
constexpr LPARAM kUp = (LPARAM{1} << 30) | (LPARAM{1} << 31);

HostInput Stylus(Kind kind, int32_t x, int32_t y) {
  return HostInput{.kind = kind, .x = x, .y = y};
}
HostInput Key(Kind kind, uint32_t key, bool alt = false, bool repeat = false) {
  return HostInput{.kind = kind, .key = key, .alt = alt, .repeat = repeat};
}
HostInput Of(Kind kind, bool minimised = false) {
  return HostInput{.kind = kind, .minimised = minimised};
}

class InputTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::SetDriver(&driver_);
    window_ = MakeWindow();
  }
  std::vector<Message> Drain() {
    std::vector<Message> got;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) continue;
      got.push_back({msg.message, msg.wParam, msg.lParam});
      TranslateMessage(&msg);
    }
    return got;
  }
  SpyDriver driver_;
  HWND window_ = nullptr;
};

TEST_F(InputTest, TranslationTable) {
  struct Case {
    const char* what;
    std::vector<HostInput> inputs;
    std::vector<Message> expected;
    bool active;  // the window is the foreground window afterwards
  };
  const Case cases[] = {
      {"press and lift",
       {Stylus(Kind::StylusDown, 100, 200), Stylus(Kind::StylusUp, 101, 201)},
       {{WM_LBUTTONDOWN, MK_LBUTTON, At(100, 200)}, {WM_LBUTTONUP, 0, At(101, 201)}},
       true},
      {"clamped to the screen",
       {Stylus(Kind::StylusDown, -5, -70000), Stylus(Kind::StylusUp, 240, 400)},
       {{WM_LBUTTONDOWN, MK_LBUTTON, At(0, 0)}, {WM_LBUTTONUP, 0, At(239, 319)}},
       true},
      {"no hovering: moves and lifts only while pressed",
       {Stylus(Kind::StylusMove, 1, 2), Stylus(Kind::StylusUp, 1, 2),
        Stylus(Kind::StylusDown, 3, 4), Stylus(Kind::StylusMove, 5, 6),
        Stylus(Kind::StylusUp, 5, 6), Stylus(Kind::StylusMove, 7, 8)},
       {{WM_LBUTTONDOWN, MK_LBUTTON, At(3, 4)},
        {WM_MOUSEMOVE, MK_LBUTTON, At(5, 6)},
        {WM_LBUTTONUP, 0, At(5, 6)}},
       true},
      {"a second press while held is no press",
       {Stylus(Kind::StylusDown, 1, 1), Stylus(Kind::StylusDown, 9, 9),
        Stylus(Kind::StylusUp, 2, 2)},
       {{WM_LBUTTONDOWN, MK_LBUTTON, At(1, 1)}, {WM_LBUTTONUP, 0, At(2, 2)}},
       true},
      {"keys, with a repeat",
       {Key(Kind::KeyDown, 'A'), Key(Kind::KeyDown, 'A', false, true), Key(Kind::KeyUp, 'A')},
       {{WM_KEYDOWN, 'A', 1}, {WM_KEYDOWN, 'A', 1 | kPrevious}, {WM_KEYUP, 'A', 1 | kUp}},
       true},
      {"F10 is a system key", {Key(Kind::KeyDown, VK_F10)}, {{WM_SYSKEYDOWN, VK_F10, 1}}, true},
      {"keys while an Alt key is down are system keys",
       {Key(Kind::KeyDown, VK_MENU), Key(Kind::KeyDown, 'X'), Key(Kind::KeyUp, VK_MENU),
        Key(Kind::KeyDown, 'X')},
       {{WM_SYSKEYDOWN, VK_MENU, 1 | kAlt},
        {WM_SYSKEYDOWN, 'X', 1 | kAlt},
        {WM_SYSKEYUP, VK_MENU, 1 | kUp},
        {WM_KEYDOWN, 'X', 1}},
       true},
      {"Alt as the host's modifier",
       {Key(Kind::KeyDown, VK_RETURN, true), Key(Kind::KeyUp, VK_RETURN, true)},
       {{WM_SYSKEYDOWN, VK_RETURN, 1 | kAlt}, {WM_SYSKEYUP, VK_RETURN, 1 | kAlt | kUp}},
       true},
      {"focus lost lifts a held stylus where it was",
       {Stylus(Kind::StylusDown, 10, 20), Stylus(Kind::StylusMove, 11, 21), Of(Kind::FocusLost),
        Stylus(Kind::StylusUp, 12, 22)},
       {{WM_LBUTTONDOWN, MK_LBUTTON, At(10, 20)},
        {WM_MOUSEMOVE, MK_LBUTTON, At(11, 21)},
        {WM_ACTIVATE, WA_INACTIVE, 0},
        {WM_KILLFOCUS, 0, 0},
        {WM_LBUTTONUP, 0, At(11, 21)}},
       false},
      {"minimised, and back",
       {Of(Kind::FocusLost, true), Of(Kind::FocusGained)},
       {{WM_ACTIVATE, WA_INACTIVE | 0x10000, 0},
        {WM_KILLFOCUS, 0, 0},
        {WM_ACTIVATE, WA_ACTIVE, 0},
        {WM_SETFOCUS, 0, 0}},
       true},
      {"focus changes only when it changes",
       {Of(Kind::FocusGained), Of(Kind::FocusLost), Of(Kind::FocusLost)},
       {{WM_ACTIVATE, WA_INACTIVE, 0}, {WM_KILLFOCUS, 0, 0}},
       false},
      {"close quits, and nothing comes after it",
       {Of(Kind::Close), Of(Kind::Close), Key(Kind::KeyDown, 'A'), Stylus(Kind::StylusDown, 1, 1)},
       {{WM_QUIT, 0, 0}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ResetCore();
    platform::SetDriver(&driver_);
    window_ = MakeWindow();
    for (const HostInput& input : c.inputs) platform::FeedInput(input);
    EXPECT_EQ(Drain(), c.expected);
    EXPECT_EQ(platform::InputActive(), c.active);
    EXPECT_EQ(GetForegroundWindow(), c.active ? window_ : nullptr);
  }
}

// A driver feeds the sink it was connected to: SetDriver connects it to the translator, and a
// driver in front of it may put its own sink between, which sees each input before the
// translator does (and may keep it back).
TEST_F(InputTest, ADriverFeedsTheSinkItWasConnectedTo) {
  struct Feeder : SpyDriver {
    void Send(const HostInput& input) { Feed(input); }
  };
  struct Between : platform::InputSink {
    void Take(const HostInput& input) override {
      MSG msg;
      queuedBefore.push_back(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) != 0);
      seen.push_back(input);
      if (input.kind != Kind::KeyDown) platform::Translator().Take(input);
    }
    std::vector<HostInput> seen;
    std::vector<bool> queuedBefore;
  };
  const std::vector<HostInput> inputs = {Stylus(Kind::StylusDown, 1, 1), Key(Kind::KeyDown, 'Q'),
                                         Stylus(Kind::StylusUp, 2, 2)};
  struct Case {
    const char* what;
    bool between;
    std::vector<Message> expected;
  };
  const Case cases[] = {
      {"set: to the translator",
       false,
       {{WM_LBUTTONDOWN, MK_LBUTTON, At(1, 1)}, {WM_KEYDOWN, 'Q', 1}, {WM_LBUTTONUP, 0, At(2, 2)}}},
      {"a sink between, which keeps keys back",
       true,
       {{WM_LBUTTONDOWN, MK_LBUTTON, At(1, 1)}, {WM_LBUTTONUP, 0, At(2, 2)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ResetCore();
    Feeder feeder;
    feeder.Send(inputs[0]);  // not yet connected: dropped
    platform::SetDriver(&feeder);
    Between between;
    if (c.between) feeder.Connect(between);
    window_ = MakeWindow();
    for (const HostInput& input : inputs) feeder.Send(input);
    EXPECT_EQ(Drain(), c.expected);
    if (c.between) {
      EXPECT_EQ(between.seen, inputs);
      EXPECT_EQ(between.queuedBefore, (std::vector<bool>{false, true, true}));
    }
    platform::SetDriver(nullptr);
  }
}

// Whether the window starts in the foreground is the driver's to say, read when it is set,
// whatever was before.
TEST_F(InputTest, TheDriverSetSaysWhetherTheWindowStartsInTheForeground) {
  struct Background : SpyDriver {
    bool StartsInForeground() const override { return false; }
  };
  Background background;
  platform::SetDriver(&background);
  EXPECT_FALSE(platform::InputActive());
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  platform::SetDriver(&driver_);
  EXPECT_TRUE(platform::InputActive());
  EXPECT_EQ(GetForegroundWindow(), window_);
  platform::SetDriver(&background);
  EXPECT_FALSE(platform::InputActive());
  platform::SetDriver(nullptr);
}

TEST(KeyNames, NamesAndNumbersGoBothWays) {
  struct Case {
    const char* text;
    uint32_t key;
    const char* written;  // how KeyName writes it back
  };
  const Case cases[] = {{"a", 'A', "A"},         {"Z", 'Z', "Z"},
                        {"7", '7', "7"},         {"space", VK_SPACE, "space"},
                        {"alt", VK_MENU, "alt"}, {"f10", VK_F10, "f10"},
                        {"0x70", 0x70, "112"},   {"27", VK_ESCAPE, "escape"},
                        {"255", 255, "255"},     {"0065", 'A', "A"},
                        {"0x0fF", 255, "255"},   {"0X0000041", 'A', "A"}};
  for (const Case& c : cases) {
    uint32_t key = 0;
    ASSERT_TRUE(platform::ParseKeyName(c.text, key)) << c.text;
    EXPECT_EQ(key, c.key) << c.text;
    EXPECT_EQ(platform::KeyName(key), c.written);
  }
  for (const char* bad : {"", "256", "0x100", "-1", "0x", "ab", "Space", "1 ", "0xg", "+5", "0x-1",
                          "0x+1", "1a", "0xx1"}) {
    uint32_t key = 0;
    EXPECT_FALSE(platform::ParseKeyName(bad, key)) << "'" << bad << "'";
  }
}

}  // namespace
