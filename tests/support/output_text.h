// Reading texts in tests: an output text's lines, each ended by CR LF, and LF-ended lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::testing {

// The lines of `text` without their CR LF; a last line without one is a line too.
std::vector<std::string> SplitLines(std::string_view text);

// The LF-ended lines of `text` (the ledger, the validation report, messages) without their
// LF; a last line without one is left out.
std::vector<std::string> LfLines(std::string_view text);

// The whole lines of `text`: the count of its CR LFs.
int64_t CountLines(std::string_view text);

// The whole lines that lie within the first `bytes` bytes of `text`, with their CR LFs.
std::string WholeLinesWithin(std::string_view text, int64_t bytes);

// The 51 fields of the line of a record that is a bare head, all of whose bits are 0 but the
// record index and the call id: "0" in the number fields, empty texts (fields 3, 5, 6, 14,
// 39), and `nullText` where an absent element's field shows it (fields 4, 8, 9, 15 to 18).
std::vector<std::string> BlankLineFields(uint32_t index, uint32_t callId,
                                         std::string_view nullText);

// `fields` joined by `delimiter` and ended by CR LF, as the output holds a line.
std::string JoinLine(const std::vector<std::string>& fields, char delimiter);

// The record indexes of an output text, one per line (the first field of each line, whatever
// the delimiter: ",", ";" or a tab).
std::vector<std::string> LineIndexes(std::string_view text);

}  // namespace tarvik::testing
