// The recorder: a driver in front of the one that does the work, writing the run as a recording
// (platform/recording.h) as it goes, its idle passes compressed into runs and repeated groups.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "platform/driver.h"
#include "platform/host/output_file.h"
#include "platform/input.h"
#include "platform/recording.h"

namespace platform {

// The file extension of recordings.
constexpr char kRecordingExtension[] = ".tanvek";

// The name of a new recording in folder, made at when: folder/tanvek-YYYY-MM-DD-HHMMSS.tanvek,
// or with -2, -3, ... before the extension while taken says a name is in use.
std::string DatedRecordingName(const std::string& folder, const std::tm& when,
                               const std::function<bool(const std::string&)>& taken);

// Writes the run to a file as it goes: stands in front of the driver that does the work, notes
// every tick it hands out and every poll, and every input that driver feeds, before handing it
// on.
class RecordingDriver : public DriverInFront {
 public:
  explicit RecordingDriver(Driver& inner);
  ~RecordingDriver() override;

  // False with a message naming the file when it cannot be created ("-": standard output).
  bool Open(const std::string& path, std::string& error);
  // Writes the end line and puts the file in place; false with a message when the file was not
  // written in full. A recording destroyed before Close leaves no file.
  bool Close(std::string& error);

  uint32_t Ticks() override;
  void Poll() override;
  void Connect(InputSink& sink) override;

 private:
  // The inner driver's sink: notes each input, then hands it on.
  class Notes final : public InputSink {
   public:
    explicit Notes(RecordingDriver& recorder) : recorder_(recorder) {}
    void Take(const HostInput& input) override { recorder_.Note(input); }

   private:
    RecordingDriver& recorder_;
  };

  void Note(const HostInput& input);
  void Write(const HostInput& input);
  void EndPass();
  void FlushIdle(bool all);
  void Line(const std::string& text);

  Notes notes_{*this};
  host::OutputFile file_;
  uint32_t lastTick_ = 0;
  bool polling_ = false;  // inside the inner driver's Poll
  // The pass being gathered: it began with an empty poll and has had these tick steps so far.
  bool inPass_ = false;
  std::vector<uint32_t> passSteps_;
  // Idle passes not yet written: runs of one shape each.
  std::vector<IdlePassRun> idle_;
};

}  // namespace platform
