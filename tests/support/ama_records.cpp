#include "support/ama_records.h"

namespace tarvik::testing {

void AppendRecord(std::vector<uint8_t>& bytes, const HeadFields& head,
                  const std::vector<uint8_t>& behind) {
  const uint8_t bytesOfHead[16] = {
      head.Type,                                // 0: record type
      static_cast<uint8_t>(head.Length >> 8),   // 1-2: length, big-endian
      static_cast<uint8_t>(head.Length),
      static_cast<uint8_t>(head.Index >> 24),   // 3-6: record index, big-endian
      static_cast<uint8_t>(head.Index >> 16),
      static_cast<uint8_t>(head.Index >> 8),
      static_cast<uint8_t>(head.Index),
      static_cast<uint8_t>(head.CallId >> 24),  // 7-10: call id, big-endian
      static_cast<uint8_t>(head.CallId >> 16),
      static_cast<uint8_t>(head.CallId >> 8),
      static_cast<uint8_t>(head.CallId),
      head.Flags11,                             // 11: flags 11
      head.Flags12,                             // 12: flags 12
      head.Flags13,                             // 13: flags 13
      head.Byte14,                              // 14: the nibble in bits 7-4
      head.DigitLengths,                        // 15: digit lengths of the calling number
  };
  bytes.insert(bytes.end(), bytesOfHead, bytesOfHead + sizeof bytesOfHead);
  bytes.insert(bytes.end(), behind.begin(), behind.end());
}

std::vector<uint8_t> RecordBytes(const HeadFields& head, const std::vector<uint8_t>& behind) {
  std::vector<uint8_t> bytes;
  AppendRecord(bytes, head, behind);
  return bytes;
}

std::string HeadOnlyRecords(int count, uint32_t first) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < count; ++i) AppendRecord(bytes, {.Index = first + static_cast<uint32_t>(i)});
  return std::string(bytes.begin(), bytes.end());
}

std::string UnknownAfterEveryHead(int count) {
  const std::vector<uint8_t> head = RecordBytes({.Type = 255});
  std::string bytes;
  bytes.reserve(head.size() * static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) bytes.append(head.begin(), head.end());
  return bytes;
}

}  // namespace tarvik::testing
