// Hand-made AMA data for the load tests: records that are a bare 16-byte head without
// elements, so each gives exactly one line, whose first field is the record index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvik::testing {

// `count` head-only records with the indexes first, first + 1, ...
std::string HeadOnlyRecords(int count, uint32_t first = 1);

// The record indexes of an output text, one per line (the first field of each line).
std::vector<std::string> LineIndexes(const std::string& text);

}  // namespace tarvik::testing
