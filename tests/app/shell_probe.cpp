// A stand-alone run of the application shell for the two-process test: shell_probe <folder>.
// It works in <folder>, writes <folder>/ready once Init has succeeded, runs until another
// instance raises it (or 20 seconds pass), and then writes "raised" or "not raised" to
// <folder>/result.txt (a start whose Init failed writes nothing there). Like the game's entry
// point it always exits with 0. Its headless driver takes part in the single-instance rule as
// the window driver does.
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/game_app.h"
#include "platform/driver.h"
#include "platform/headless/headless_driver.h"
#include "platform/testing.h"

namespace {

class ProbeGame : public GameApp {
 public:
  explicit ProbeGame(const platform::HeadlessDriver& driver) : driver_(driver) {}
  bool OnInit() override { return true; }
  void OnFrame(uint32_t tick) override {
    (void)tick;
    if (display != nullptr && display->BeginDraw()) display->Present();
    if (driver_.RaiseCount() > 0 || std::chrono::steady_clock::now() > deadline_) {
      PostQuitMessage(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

 private:
  const platform::HeadlessDriver& driver_;
  std::chrono::steady_clock::time_point deadline_ =
      std::chrono::steady_clock::now() + std::chrono::seconds(20);
};

// The headless driver, as one instance of the game the way a window is.
class AsAWindow : public platform::DriverInFront {
 public:
  explicit AsAWindow(platform::HeadlessDriver& inner) : DriverInFront(inner) {}
  uint32_t Ticks() override { return inner_.Ticks(); }
  void Poll() override { inner_.Poll(); }
  bool SingleInstance() const override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || chdir(argv[1]) != 0) return 2;
  platform::HeadlessDriver driver;
  AsAWindow window(driver);
  platform::SetDriver(&window);
  {
    ProbeGame game(driver);
    if (game.Init(nullptr, SW_SHOW)) {
      std::ofstream("ready") << "ready\n";
      game.Run();
      std::ofstream("result.txt") << (driver.RaiseCount() > 0 ? "raised" : "not raised");
    }
  }
  platform::SetDriver(nullptr);
  return 0;
}
