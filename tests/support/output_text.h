// Reading an output text in tests: its lines, each ended by CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::testing {

// The lines of `text` without their CR LF; a last line without one is a line too.
std::vector<std::string> SplitLines(std::string_view text);

// The whole lines of `text`: the count of its CR LFs.
int64_t CountLines(std::string_view text);

// The whole lines that lie within the first `bytes` bytes of `text`, with their CR LFs.
std::string WholeLinesWithin(std::string_view text, int64_t bytes);

// The record indexes of an output text, one per line (the first field of each line, whatever
// the delimiter: ",", ";" or a tab).
std::vector<std::string> LineIndexes(std::string_view text);

}  // namespace tarvik::testing
