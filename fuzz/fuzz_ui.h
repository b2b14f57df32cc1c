// FuzzUi: the silent Ui of the fuzz targets, keeping only counts, so that a run costs little
// beyond the conversion itself, and checking at every event call that decoding only ever
// moves forward and that a run cannot go on for ever.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "export/run_state.h"
#include "support/silent_ui.h"

namespace tarvik::fuzzing {

// Stops the fuzzer with the input kept when a property does not hold.
#define TARVIK_FUZZ_CHECK(condition)                                                     \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

// The path of `name`, a file or folder that a target writes while it runs: in
// TARVIK_FUZZ_SCRATCH, a folder that scripts/fuzz makes in memory for one run and removes
// afterwards; else in /dev/shm or /tmp, with the process id in the name so that targets
// started by hand side by side keep apart. In memory where it can be, since a file replaced
// by a rename is written out to the disk at once on some file systems, which would make each
// run wait for the disk. Under scripts/fuzz the path has no process id: a path of another
// length takes the code through other branches, and a run from a fixed seed would not repeat.
inline std::string ScratchPath(const std::string& name) {
  if (const char* folder = std::getenv("TARVIK_FUZZ_SCRATCH")) return folder + ("/" + name);
  return (::access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : "/tmp/") + name + "-" +
         std::to_string(::getpid());
}

class FuzzUi : public testing::SilentUi {
 public:
  // `state` is the run state being converted; `eventLimit` the most event calls that a run
  // on that input may make before it counts as endless.
  FuzzUi(const RunState& state, int64_t eventLimit) : state_(state), eventLimit_(eventLimit) {}

  void ProcessPendingEvents() override {
    ++EventCalls;
    TARVIK_FUZZ_CHECK(EventCalls <= eventLimit_);
    TARVIK_FUZZ_CHECK(!CheckForward || state_.Decoding.ReadPos >= lastReadPos_);
    lastReadPos_ = state_.Decoding.ReadPos;
  }
  void ShowMessage(std::string_view text) override {
    ++Messages;
    LastMessage = std::string(text);
    // Every message in order, folded into one number (FNV-1a), to compare two runs' boxes.
    for (char c : text) MessageHash = (MessageHash ^ static_cast<uint8_t>(c)) * 0x100000001B3ull;
    MessageHash = (MessageHash ^ 0xFF) * 0x100000001B3ull;
  }
  void ShowError(std::string_view) override { ++Errors; }
  void SetCaption(std::string_view text) override { LastCaption = std::string(text); }
  void SetProgressMin(int64_t value) override { ProgressMin = value; }
  void SetProgressMax(int64_t value) override { ProgressMax = value; }
  void SetProgressPosition(int64_t value) override { ProgressPosition = value; }

  // Off for loads of several files: each conversion run starts again at 0.
  bool CheckForward = true;
  int64_t EventCalls = 0;
  int64_t Messages = 0;
  int64_t Errors = 0;
  std::string LastMessage;
  uint64_t MessageHash = 0xCBF29CE484222325ull;
  std::string LastCaption;
  int64_t ProgressMin = -1;
  int64_t ProgressMax = -1;
  int64_t ProgressPosition = -1;

 private:
  const RunState& state_;
  int64_t eventLimit_;
  int32_t lastReadPos_ = 0;
};

}  // namespace tarvik::fuzzing
