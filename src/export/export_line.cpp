#include "export/export_line.h"

#include <type_traits>

#include "decode/layout.h"
#include "decode/run_state.h"
#include "platform/ui.h"

namespace tarvik {

std::string WriteFailureMessage(int64_t lines) {
  return "Ошибка! Достигнут максимальный размер файла! Записей : " + std::to_string(lines);
}

void ReportWriteFailure(RunState& state, Ui& ui) {
  state.LineCounter -= static_cast<int32_t>(state.OutputFile->LinesLost());
  ui.ShowMessage(WriteFailureMessage(state.LineCounter - 1));
}

bool WriteExportLine(RunState& state, Ui& ui) {
  ui.ProcessPendingEvents();
  DecodedRecord& r = state.CallRecord;
  const RecordHeader& h = r.Header;
  if (h.Flags11[3] == 1) r.FailureCause.CauseIndex = 16;

  OutputWriter& out = *state.OutputFile;
  const char d = state.Delimiter;
  const std::string_view null = state.NullText;
  const bool has100 = r.CalledNumber.Id == layout::kCalledNumber;
  const bool has103 = r.EndTime.Id == layout::kEndTime;
  const bool has113 = r.Element113.Id == layout::kElement113;
  const bool has114 = r.Element114.Id == layout::kElement114;
  auto field = [&](auto value) {
    if constexpr (std::is_convertible_v<decltype(value), std::string_view>) {
      out.Put(std::string_view(value));
    } else {
      out.PutDecimal(static_cast<uint64_t>(value));
    }
    out.Put(d);
  };
  auto wordOrNull = [&](bool present, uint16_t word) {
    if (present) {
      out.PutDecimal(word);
    } else {
      out.Put(null);
    }
    out.Put(d);
  };

  field(h.RecordIndex);                                           // 1
  field(h.CallId);                                                // 2
  field(h.CallingNumber.View());                                  // 3
  field(has100 ? r.CalledNumber.Digits.View() : null);            // 4
  field(r.StartTime.DateText.View());                             // 5
  field(r.StartTime.TimeText.View());                             // 6
  field(r.StartTime.Flag);                                        // 7
  field(has103 ? r.EndTime.DateText.View() : null);               // 8
  field(has103 ? r.EndTime.TimeText.View() : null);               // 9
  field(r.CallDuration.Value);                                    // 10
  field(h.Nibble14);                                              // 11
  field(h.Flags12[1]);                                            // 12
  field(r.FailureCause.CauseIndex);                               // 13
  field(r.Number109.Digits.View());                               // 14
  wordOrNull(has113, r.Element113.Word1);                         // 15
  wordOrNull(has113, r.Element113.Word3);                         // 16
  wordOrNull(has114, r.Element114.Word1);                         // 17
  wordOrNull(has114, r.Element114.Word3);                         // 18
  field(r.Element113.Byte5);                                      // 19
  field(r.Element113.Word6);                                      // 20
  field(r.Element113.Byte8);                                      // 21
  field(r.Element114.Byte5);                                      // 22
  field(r.Element114.Word6);                                      // 23
  field(r.Element114.Byte8);                                      // 24
  for (int k = 0; k < 8; ++k) field(h.Flags11[k]);                // 25-32
  field(h.Flags12[0]);                                            // 33
  for (int k = 2; k <= 5; ++k) field(h.Flags12[k]);               // 34-37
  field(r.Number101.Flag);                                        // 38
  field(r.Number101.Digits.View());                               // 39
  field(r.EndTime.Flag);                                          // 40
  field(r.Element104.Value);                                      // 41
  field(r.Element105.Byte1);                                      // 42
  field(r.Element105.Byte2);                                      // 43
  field(r.Element106.Byte1);                                      // 44
  field(r.Element107.Byte1);                                      // 45
  field(r.Element108.Byte1);                                      // 46
  field(r.Element108.Byte2);                                      // 47
  field(r.Element110.Byte1);                                      // 48
  field(r.Element111.Byte1);                                      // 49
  out.Put(r.Checksum.SumStatus);                                  // 50
  out.Put(d);
  out.PutDecimal(r.Element121.Word2);                             // 51

  if (!out.EndLine().ok()) {
    ReportWriteFailure(state, ui);
    return false;
  }
  ++state.LineCounter;
  return true;
}

}  // namespace tarvik
