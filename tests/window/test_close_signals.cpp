// The signals that close the window: each one with its default action is caught while the
// driver lives and noted once for the next poll; one the game was started with ignored stays
// ignored; and what was there before comes back afterwards.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>

#include "platform/sdl/close_signals.h"

namespace platform::sdl {
namespace {

// What a signal does now: its default, ignored, or something else (a handler).
enum class Action { Default, Ignored, Handled };

Action ActionOf(int number) {
  struct sigaction current {};
  EXPECT_EQ(sigaction(number, nullptr, &current), 0);
  if (current.sa_handler == SIG_DFL) return Action::Default;
  if (current.sa_handler == SIG_IGN) return Action::Ignored;
  return Action::Handled;
}

void SetAction(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(number, &action, nullptr), 0);
}

TEST(CloseSignalsTest, EachSignalIsNotedOnceAndNamed) {
  struct Case {
    int number;
    const char* name;
  };
  const Case cases[] = {{SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}};
  for (const Case& c : cases) SetAction(c.number, SIG_DFL);
  {
    const CloseSignals signals;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(ActionOf(c.number), Action::Handled);
      EXPECT_EQ(CloseSignals::Take(), 0);
      ASSERT_EQ(raise(c.number), 0);  // would end the test were it not caught
      EXPECT_EQ(CloseSignals::Take(), c.number);
      EXPECT_EQ(CloseSignals::Take(), 0);
      EXPECT_STREQ(CloseSignalName(c.number), c.name);
    }
  }
  for (const Case& c : cases) EXPECT_EQ(ActionOf(c.number), Action::Default) << c.name;
}

int othersCaught = 0;
void OtherHandler(int) { ++othersCaught; }

TEST(CloseSignalsTest, LeavesSignalsThatWereNotDefaultAsTheyWere) {
  SetAction(SIGHUP, SIG_IGN);        // started under nohup
  SetAction(SIGTERM, OtherHandler);  // someone else's handler
  SetAction(SIGINT, SIG_DFL);
  {
    const CloseSignals signals;
    EXPECT_EQ(ActionOf(SIGHUP), Action::Ignored);
    EXPECT_EQ(ActionOf(SIGINT), Action::Handled);
    ASSERT_EQ(raise(SIGHUP), 0);
    EXPECT_EQ(CloseSignals::Take(), 0);
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_EQ(CloseSignals::Take(), 0);
    EXPECT_EQ(othersCaught, 1);
  }
  EXPECT_EQ(ActionOf(SIGHUP), Action::Ignored);
  EXPECT_EQ(ActionOf(SIGINT), Action::Default);
  EXPECT_EQ(ActionOf(SIGTERM), Action::Handled);
  SetAction(SIGHUP, SIG_DFL);
  SetAction(SIGTERM, SIG_DFL);
}

}  // namespace
}  // namespace platform::sdl
