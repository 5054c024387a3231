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

// Packs a point as mouse messages carry it, x in the low word and y in the high one: At(100, 200)
// is 200 * 65536 + 100. Nothing is masked, so x must be from 0 to 65535.
LPARAM At(int x, int y) { return x | (y << 16); }
// Flag bits of a key message's lParam: 29 says Alt is down, 30 that the key was down before, 31
// that it is being released. A release has 30 and 31 both set. The 1 added to them in the tables
// is the repeat count.
constexpr LPARAM kAlt = LPARAM{1} << 29;
constexpr LPARAM kPrevious = LPARAM{1} << 30;
constexpr LPARAM kUp = (LPARAM{1} << 30) | (LPARAM{1} << 31);

HostInput Stylus(Kind kind, int32_t x, int32_t y) {
  return HostInput{.kind = kind, .x = x, .y = y};
}
// alt is the modifier state the host reports along with a key. It is separate from feeding VK_MENU
// as a key of its own; the translation table tries both ways.
HostInput Key(Kind kind, uint32_t key, bool alt = false, bool repeat = false) {
  return HostInput{.kind = kind, .key = key, .alt = alt, .repeat = repeat};
}
HostInput Of(Kind kind, bool minimised = false) {
  return HostInput{.kind = kind, .minimised = minimised};
}

using platform::PadButton;
HostInput Pad(Kind kind, PadButton button, uint32_t pad = 0, int32_t value = 0) {
  return HostInput{.kind = kind, .pad = pad, .button = button, .value = value};
}
HostInput PadDown(PadButton button, uint32_t pad = 0) { return Pad(Kind::PadDown, button, pad); }
HostInput PadUp(PadButton button, uint32_t pad = 0) { return Pad(Kind::PadUp, button, pad); }
// An analogue trigger reports a position, not a press; the translator decides when it counts as
// one. A trigger that is only on or off goes through PadDown and PadUp instead.
HostInput Trigger(int32_t value, uint32_t pad = 0, PadButton button = PadButton::RightTrigger) {
  return Pad(Kind::PadTrigger, button, pad, value);
}
// The button is a filler: a removal concerns the whole pad, and the pad table expects it to let go
// of Start as well.
HostInput Unplugged(uint32_t pad) { return Pad(Kind::PadRemoved, PadButton::South, pad); }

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
      // TranslateMessage below queues a character message for a key press such as 'A', and this
      // same loop then meets it. Leaving these out keeps the result to what the translator itself
      // posted. PeekMessageW also returns true for WM_QUIT, so a quit is recorded like any other
      // message.
      if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) continue;
      got.push_back({msg.message, msg.wParam, msg.lParam});
      TranslateMessage(&msg);
    }
    return got;
  }
  // The messages the inputs give, fed to a fresh core with a new window.
  std::vector<Message> FedAfresh(const std::vector<HostInput>& inputs) {
    // Rows leave state behind, such as a key never released or a quit, so each one starts from a
    // reset. The driver and the window are set up again after it, before any input is fed.
    platform::ResetCore();
    platform::SetDriver(&driver_);
    window_ = MakeWindow();
    for (const HostInput& input : inputs) platform::FeedInput(input);
    return Drain();
  }
  SpyDriver driver_;
  // Replaced by FedAfresh, so comparisons with the foreground window must read it after the
  // feeding.
  HWND window_ = nullptr;
};

TEST_F(InputTest, TranslationTable) {
  struct Case {
    const char* what;
    std::vector<HostInput> inputs;
    std::vector<Message> expected;
    bool active;  // the window is the foreground window afterwards
  };
  // Order, wParam and lParam must all match. Points are clamped to 0..239 by 0..319, so (240, 400)
  // becomes (239, 319). On lost focus the lift comes after the two focus messages and at the last
  // point, (11, 21); the real lift at (12, 22) then gives nothing. When VK_MENU goes up, Alt is no
  // longer down, so the message is still a system one but lacks kAlt; with the host's modifier the
  // flag stays on the release too. Minimising sets the high word of WM_ACTIVATE's wParam.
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
    EXPECT_EQ(FedAfresh(c.inputs), c.expected);
    EXPECT_EQ(platform::InputActive(), c.active);
    EXPECT_EQ(GetForegroundWindow(), c.active ? window_ : nullptr);
  }
}

// The pad through the translator: each mapped button holds the stylus at its point (on the
// menu's buttons, or between them), several held are one hold, a trigger counts from its point.
TEST_F(InputTest, PadTable) {
  const Message newGameDown{WM_LBUTTONDOWN, MK_LBUTTON, At(155, 165)};
  const Message newGameUp{WM_LBUTTONUP, 0, At(155, 165)};
  const Message climbDown{WM_LBUTTONDOWN, MK_LBUTTON, At(120, 160)};
  const Message climbUp{WM_LBUTTONUP, 0, At(120, 160)};
  const Message quitDown{WM_LBUTTONDOWN, MK_LBUTTON, At(85, 165)};
  const Message quitUp{WM_LBUTTONUP, 0, At(85, 165)};
  // These four serve the row on lost focus. There South and the trigger are one hold, lifted after
  // the focus messages, and Start pressed while inactive gives nothing. Back in focus, South's
  // release is ignored, but the trigger's next report of 31000 counts as a new press at once,
  // without having to fall first. The last hold starts with the trigger and ends when South, which
  // joined it, is let go.
  const Message inactive{WM_ACTIVATE, WA_INACTIVE, 0};
  const Message killFocus{WM_KILLFOCUS, 0, 0};
  const Message activeAgain{WM_ACTIVATE, WA_ACTIVE, 0};
  const Message setFocus{WM_SETFOCUS, 0, 0};
  struct Case {
    const char* what;
    std::vector<HostInput> inputs;
    std::vector<Message> expected;
  };
  // The trigger presses at 16384 and lets go below 8192, so a finger wavering between the two does
  // not flicker: 16383 does nothing, 16384 presses, 8192 still holds, 8191 lets go, 16383 does
  // nothing again, 20000 presses and 0 lets go. A hold keeps the point of whatever began it: with
  // South, the trigger and Back held in turn, the lift comes at New Game's point, though Back is
  // the last one let go.
  const Case cases[] = {
      {"A: New Game on the menu, a climb in flight",
       {PadDown(PadButton::South), PadUp(PadButton::South)},
       {newGameDown, newGameUp}},
      {"Start: New Game too",
       {PadDown(PadButton::Start), PadUp(PadButton::Start)},
       {newGameDown, newGameUp}},
      {"Back: Quit", {PadDown(PadButton::Back), PadUp(PadButton::Back)}, {quitDown, quitUp}},
      {"a digital right trigger: between the menu's buttons",
       {PadDown(PadButton::RightTrigger), PadUp(PadButton::RightTrigger)},
       {climbDown, climbUp}},
      {"buttons without a mapping do nothing",
       {PadDown(PadButton::East), PadDown(PadButton::West), PadDown(PadButton::North),
        PadDown(PadButton::Guide), PadDown(PadButton::LeftShoulder),
        PadDown(PadButton::RightShoulder), PadDown(PadButton::LeftStick),
        PadDown(PadButton::RightStick), PadDown(PadButton::DpadUp), PadDown(PadButton::DpadDown),
        PadDown(PadButton::DpadLeft), PadDown(PadButton::DpadRight),
        PadDown(PadButton::LeftTrigger), Trigger(32767, 0, PadButton::LeftTrigger),
        PadUp(PadButton::East)},
       {}},
      {"the right trigger presses at its point and lets go below the lower one",
       {Trigger(16383), Trigger(16384), Trigger(32767), Trigger(8192), Trigger(8191),
        Trigger(16383), Trigger(20000), Trigger(0)},
       {climbDown, climbUp, climbDown, climbUp}},
      {"a release without a press, and a second press while held, are nothing",
       {PadUp(PadButton::South), PadDown(PadButton::South), PadDown(PadButton::South),
        PadUp(PadButton::South), PadUp(PadButton::South)},
       {newGameDown, newGameUp}},
      {"several held are one hold, at the first one's point, until the last is let go",
       {PadDown(PadButton::South), Trigger(30000), PadDown(PadButton::Back),
        PadUp(PadButton::South), Trigger(0), PadUp(PadButton::Back)},
       {newGameDown, newGameUp}},
      {"two pads: one hold between them",
       {PadDown(PadButton::South, 1), PadDown(PadButton::South, 2), PadUp(PadButton::South, 1),
        PadUp(PadButton::South, 2), PadDown(PadButton::Back, 2), PadUp(PadButton::Back, 2)},
       {newGameDown, newGameUp, quitDown, quitUp}},
      {"two pads: each trigger its own",
       {Trigger(30000, 1), Trigger(30000, 2), Trigger(0, 1), Trigger(0, 2)},
       {climbDown, climbUp}},
      {"unplugged while held: its hold is let go, another pad's kept",
       {PadDown(PadButton::South, 4), Unplugged(4), PadDown(PadButton::Start, 5),
        PadDown(PadButton::South, 6), Unplugged(5), Unplugged(6), PadUp(PadButton::Start, 5)},
       {newGameDown, newGameUp, newGameDown, newGameUp}},
      {"focus lost lifts the hold; the buttons still held count again only when pressed again",
       {PadDown(PadButton::South), Trigger(30000), Of(Kind::FocusLost), PadDown(PadButton::Start),
        Of(Kind::FocusGained), PadUp(PadButton::South), Trigger(31000), Trigger(0), Trigger(31000),
        PadDown(PadButton::South), Trigger(0), PadUp(PadButton::South)},
       {newGameDown, inactive, killFocus, newGameUp, activeAgain, setFocus, climbDown, climbUp,
        climbDown, climbUp}},
      {"the stylus held first: the pad joins it and leaves it to the stylus",
       {Stylus(Kind::StylusDown, 10, 10), PadDown(PadButton::South), PadUp(PadButton::South),
        Stylus(Kind::StylusUp, 11, 11)},
       {{WM_LBUTTONDOWN, MK_LBUTTON, At(10, 10)}, {WM_LBUTTONUP, 0, At(11, 11)}}},
      {"the pad held first: the stylus neither moves nor lifts it",
       {PadDown(PadButton::South), Stylus(Kind::StylusDown, 10, 10),
        Stylus(Kind::StylusMove, 12, 12), Stylus(Kind::StylusUp, 12, 12), PadUp(PadButton::South)},
       {newGameDown, newGameUp}},
      {"nothing on the pad quits, and nothing comes after a close",
       {PadDown(PadButton::Back), PadDown(PadButton::Guide), PadUp(PadButton::Back),
        Of(Kind::Close), PadDown(PadButton::South)},
       {quitDown, quitUp, {WM_QUIT, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FedAfresh(c.inputs), c.expected);
    // Each row ends with nothing held, so a hold that was never lifted shows up here as well.
    EXPECT_FALSE(platform::StylusHeld());
  }
}

// The mapping table: every button a name, the mapped ones the points of the menu.
TEST(PadNames, NamesGoBothWaysAndTheMappingHitsTheMenu) {
  // Relies on the buttons being numbered from 0 without gaps up to RightTrigger; one numbered
  // after it would not be covered.
  for (int b = 0; b <= static_cast<int>(PadButton::RightTrigger); ++b) {
    const auto button = static_cast<PadButton>(b);
    PadButton back = PadButton::South;
    ASSERT_TRUE(platform::ParsePadButton(platform::PadButtonName(button), back)) << b;
    EXPECT_EQ(back, button);
  }
  PadButton parsed = PadButton::South;
  EXPECT_TRUE(platform::ParsePadButton("RT", parsed));
  EXPECT_EQ(parsed, PadButton::RightTrigger);
  // The whole text has to be a name: a trailing space, an extra character or a button's number is
  // refused.
  for (const char* bad : {"", "select", "a ", "17", "rt2"}) {
    EXPECT_FALSE(platform::ParsePadButton(bad, parsed)) << "'" << bad << "'";
  }
  // The game takes a press with 140 < x < 170 (New Game) or 70 < x < 100 (Quit), 110 < y < 220,
  // on the menu.
  const auto onButton = [](platform::NativePoint at, int left) {
    // Both buttons are 30 wide and their edges do not count. The New Game point of the pad table,
    // (155, 165), fits with 140 < 155 < 170 and 110 < 165 < 220.
    return left < at.x && at.x < left + 30 && 110 < at.y && at.y < 220;
  };
  EXPECT_TRUE(onButton(platform::kNewGamePoint, 140));
  EXPECT_TRUE(onButton(platform::kQuitPoint, 70));
  // The climb point's x of 120 falls between Quit's right edge at 100 and New Game's left edge at
  // 140, so on the menu it hits neither.
  EXPECT_FALSE(onButton(platform::kClimbPoint, 140) || onButton(platform::kClimbPoint, 70));
  ASSERT_NE(platform::FindPadMapping(PadButton::South), nullptr);
  EXPECT_EQ(platform::FindPadMapping(PadButton::East), nullptr);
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
      // Looks without removing, so Drain still finds the messages. The expected false, true, true
      // shows that each input reaches this sink before its own message is posted: the queue is
      // empty at the press, and that press is still waiting at the key and at the lift.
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
    // Has to follow SetDriver, which connects the driver to the translator and would undo an
    // earlier connection.
    if (c.between) feeder.Connect(between);
    window_ = MakeWindow();
    for (const HostInput& input : inputs) feeder.Send(input);
    EXPECT_EQ(Drain(), c.expected);
    if (c.between) {
      EXPECT_EQ(between.seen, inputs);
      EXPECT_EQ(between.queuedBefore, (std::vector<bool>{false, true, true}));
    }
    // The feeder lives only for this pass, so it is taken out before it is destroyed.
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
  // The same window comes to the foreground with no input fed: setting the driver is enough, in
  // either direction.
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
  // A single digit is the key of that digit, while longer numbers are key codes: "7" is '7', but
  // "27" is VK_ESCAPE. Leading zeros stay decimal, so "0065" is 65, 'A'. Writing prefers a name
  // and falls back to decimal, so "0x70" comes back as "112".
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
  // Codes end at 255, and signs are refused even after 0x. Longer names must be in lower case, so
  // "Space" fails although both "a" and "Z" are read.
  for (const char* bad : {"", "256", "0x100", "-1", "0x", "ab", "Space", "1 ", "0xg", "+5", "0x-1",
                          "0x+1", "1a", "0xx1"}) {
    uint32_t key = 0;
    EXPECT_FALSE(platform::ParseKeyName(bad, key)) << "'" << bad << "'";
  }
}

}  // namespace
