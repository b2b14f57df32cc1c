// The validation report: one JSON object a line (JSON Lines, LF-ended, UTF-8) for every AMA
// file converted, with the figures of its conversion run:
//   {"file":"/ama/a.ama","size":1234,"output":"/out/05032006_1.txt","records":10,
//    "lines":10,"unknown_elements":[{"record_start":96,"position":113,"id":99}],
//    "unknown_element_count":1,"checksum_mismatches":1,"trailing_bytes":5,
//    "line_failed":false,"error":null}
// "unknown_elements" lists the first kListedUnknownElements of them, the count is of all.
// "error" is the text of an output file that could not be opened or closed, else null. A
// file that a load found but did not convert (it could not be read, or it is too big) has a
// line too: "output" null, no records, and the reason in "error". A file not converted
// because the ledger shows it converted into "output" before (--once) has no records and
// ends in "skipped":true.
#pragma once

#include <memory>
#include <string>

#include "export/statistics.h"
#include "platform/status.h"

namespace tarvik {

class OutputSink;

// The report line of one run, ended by "\n". Bytes of a text that are not UTF-8 become U+FFFD.
std::string ReportLine(const ConversionStatistics& run);

// Writes the report line of every run it observes to its sink as the run ends, so the lines
// of the runs before a failure are kept. After a refused write it writes nothing more.
class ReportWriter : public ConversionObserver {
 public:
  explicit ReportWriter(std::unique_ptr<OutputSink> sink);
  ~ReportWriter() override;
  ReportWriter(const ReportWriter&) = delete;
  ReportWriter& operator=(const ReportWriter&) = delete;

  void ConversionDone(const ConversionStatistics& run) override;

  // Closes the sink; the first error of a write or of the close.
  Status Close();

 private:
  std::unique_ptr<OutputSink> sink_;
  Status status_;
};

}  // namespace tarvik
