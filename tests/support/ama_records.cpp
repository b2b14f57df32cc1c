#include "support/ama_records.h"

namespace tarvik::testing {

std::string HeadOnlyRecords(int count, uint32_t first) {
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    uint32_t index = first + static_cast<uint32_t>(i);
    const uint8_t head[16] = {
        0xC8,                                    // record type 200
        0x00, 0x10,                              // length (not used)
        static_cast<uint8_t>(index >> 24),       // record index, big-endian
        static_cast<uint8_t>(index >> 16),
        static_cast<uint8_t>(index >> 8),
        static_cast<uint8_t>(index),
        0x00, 0x00, 0x00, 0x01,                  // call id 1
        0x00, 0x00, 0x00,                        // flags 11, 12, 13
        0x00,                                    // nibble 0
        0x00,                                    // no calling number digits
    };
    bytes.append(reinterpret_cast<const char*>(head), sizeof head);
  }
  return bytes;
}

std::vector<std::string> LineIndexes(const std::string& text) {
  std::vector<std::string> indexes;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    indexes.push_back(line.substr(0, line.find_first_of(",;\t")));
    start = end + 2;
  }
  return indexes;
}

}  // namespace tarvik::testing
