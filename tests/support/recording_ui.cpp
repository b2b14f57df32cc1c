#include "support/recording_ui.h"

#include <cstdio>

namespace tarvik::testing {

void RecordingUi::RecordContext() { Contexts.push_back(context_); }

void RecordingUi::ShowNote(std::string_view text) {
  RecordContext();
  Notes.emplace_back(text);
  Events.push_back("note: " + std::string(text));
}

void RecordingUi::SetMessageContext(std::optional<Date> day, std::string_view file) {
  char text[16] = "-";
  if (day) std::snprintf(text, sizeof text, "%04d-%02d-%02d", day->Year, day->Month, day->Day);
  context_ = std::string(text) + " " + std::string(file);
}

void RecordingUi::ShowMessage(std::string_view text) {
  RecordContext();
  Messages.emplace_back(text);
  Events.push_back("message: " + std::string(text));
}

void RecordingUi::ShowError(std::string_view text) {
  RecordContext();
  Errors.emplace_back(text);
  Events.push_back("error: " + std::string(text));
}

void RecordingUi::SetCaption(std::string_view text) {
  Captions.emplace_back(text);
  Events.push_back("caption: " + std::string(text));
}

void RecordingUi::SetProgressMin(int64_t value) {
  ProgressMin = value;
  Events.push_back("progress-min: " + std::to_string(value));
}

void RecordingUi::SetProgressMax(int64_t value) {
  ProgressMax = value;
  Events.push_back("progress-max: " + std::to_string(value));
}

void RecordingUi::SetProgressPosition(int64_t value) {
  ProgressPosition = value;
  Events.push_back("progress: " + std::to_string(value));
}

void RecordingUi::SetBusyCursor(bool busy) {
  Busy = busy;
  Events.push_back(std::string("busy: ") + (busy ? "on" : "off"));
}

std::optional<std::string> RecordingUi::ChooseFile() {
  ++DialogCalls;
  Events.push_back("dialog");
  if (DialogAnswers.empty()) return SilentUi::ChooseFile();
  auto answer = DialogAnswers.front();
  DialogAnswers.pop_front();
  return answer;
}

}  // namespace tarvik::testing
