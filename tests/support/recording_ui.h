// RecordingUi: a Ui for tests that keeps every message, error, caption and progress step in
// the order they came, and answers the dialogs and controls from fields set by the test (the
// date picker and the days spinner as SilentUi does).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "support/silent_ui.h"

namespace tarvik::testing {

class RecordingUi : public SilentUi {
 public:
  void ProcessPendingEvents() override { ++PendingEventCalls; }
  void ShowMessage(std::string_view text) override;
  void ShowError(std::string_view text) override;
  void SetCaption(std::string_view text) override;
  void SetProgressMin(int64_t value) override;
  void SetProgressMax(int64_t value) override;
  void SetProgressPosition(int64_t value) override;
  void SetBusyCursor(bool busy) override;
  std::optional<std::string> ChooseFile() override;
  void ShowNote(std::string_view text) override;
  void SetMessageContext(std::optional<Date> day, std::string_view file) override;

  // Everything shown, in order, each as "kind: text" (kinds: message, error, note, caption,
  // progress-min, progress-max, progress, busy, dialog).
  std::vector<std::string> Events;
  std::vector<std::string> Messages;
  std::vector<std::string> Errors;
  std::vector<std::string> Captions;
  std::vector<std::string> Notes;
  // The context in force at each message, error and note, in order: "YYYY-MM-DD file", "-"
  // for no day, nothing after the space for no file.
  std::vector<std::string> Contexts;
  int64_t ProgressMin = 0;
  int64_t ProgressMax = 0;
  int64_t ProgressPosition = 0;
  bool Busy = false;
  int64_t PendingEventCalls = 0;

  // Answers of the open-file dialog, one per call; an empty optional cancels. When none is
  // left the dialog answers File (by default it is cancelled).
  std::deque<std::optional<std::string>> DialogAnswers;
  int DialogCalls = 0;

 private:
  void RecordContext();
  std::string context_ = "- ";
};

}  // namespace tarvik::testing
