// Guards of a load, each undoing on every path what it set up: LoadGuard marks a load as
// under way, so that a second load started from a window event during the first one is
// refused, and clears a stop request left from before and what the load before read of the
// ledger; BufferRelease frees DataBuffer;
// MessageContext names the day and file the messages are about; BusyCursor shows the busy
// cursor.
#pragma once

#include <optional>
#include <string_view>

#include "export/run_state.h"
#include "platform/ui.h"

namespace tarvik {

class LoadGuard {
 public:
  explicit LoadGuard(RunState& state) : state_(state), acquired_(!state.LoadRunning) {
    if (acquired_) {
      state_.LoadRunning = true;
      state_.StopRequested = false;
      state_.Ledger.reset();  // a ledger may be cut or removed by hand between loads
    }
  }
  ~LoadGuard() {
    if (acquired_) state_.LoadRunning = false;
  }
  LoadGuard(const LoadGuard&) = delete;
  LoadGuard& operator=(const LoadGuard&) = delete;

  // False when another load was under way already.
  bool acquired() const { return acquired_; }

 private:
  RunState& state_;
  bool acquired_;
};

// Releases DataBuffer when the conversion of one file is over, on every path.
class BufferRelease {
 public:
  explicit BufferRelease(RunState& state) : state_(state) {}
  ~BufferRelease() {
    state_.Decoding.DataBuffer.reset();
    state_.Counting.DataPath.clear();
  }
  BufferRelease(const BufferRelease&) = delete;
  BufferRelease& operator=(const BufferRelease&) = delete;

 private:
  RunState& state_;
};

// Tells the Ui what the messages are about for its lifetime: a day (and the messages after it
// are about nothing in particular), or an AMA file of a day (and those after it about the day
// alone).
class MessageContext {
 public:
  MessageContext(Ui& ui, std::optional<Date> day, std::string_view file = {})
      : ui_(ui), after_(file.empty() ? std::nullopt : day) {
    ui_.SetMessageContext(day, file);
  }
  ~MessageContext() { ui_.SetMessageContext(after_, ""); }
  MessageContext(const MessageContext&) = delete;
  MessageContext& operator=(const MessageContext&) = delete;

 private:
  Ui& ui_;
  std::optional<Date> after_;
};

// Shows the busy cursor for its lifetime.
class BusyCursor {
 public:
  explicit BusyCursor(Ui& ui) : ui_(ui) { ui_.SetBusyCursor(true); }
  ~BusyCursor() { ui_.SetBusyCursor(false); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  Ui& ui_;
};

}  // namespace tarvik
