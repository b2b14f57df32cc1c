// Hand-made AMA records: a 16-byte record head from its fields, with the element bytes behind
// it, and files of records that are a bare head, so that each gives exactly one line, whose
// first field is the record index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvik::testing {

// The fields of a record head, in the order of its bytes (write them in this order in a
// designated initializer: {.Index = 2, .CallId = 10}).
struct HeadFields {
  uint8_t Type = 200;
  uint16_t Length = 16;  // stored in the head, not used by the conversion
  uint32_t Index = 1;    // the record index
  uint32_t CallId = 1;
  uint8_t Flags11 = 0;
  uint8_t Flags12 = 0;
  uint8_t Flags13 = 0;
  uint8_t Byte14 = 0;        // its high nibble is the head's nibble
  uint8_t DigitLengths = 0;  // area code digits in bits 7-5, calling number digits in 4-0
};

// Appends the 16 bytes of `head` to `bytes`, then `behind` (the calling number's digit bytes
// and the elements).
void AppendRecord(std::vector<uint8_t>& bytes, const HeadFields& head,
                  const std::vector<uint8_t>& behind = {});

// The 16 bytes of `head` followed by `behind`.
std::vector<uint8_t> RecordBytes(const HeadFields& head, const std::vector<uint8_t>& behind = {});

// `count` head-only records with the indexes first, first + 1, ..., call id 1.
std::string HeadOnlyRecords(int count, uint32_t first = 1);

// `count` head-only records of type 255, which is no element identifier: where a record
// expects one it finds the next head's 255, so every record but the last raises the unknown
// element box, and the next head is read from that byte. The worst damage per byte.
std::string UnknownAfterEveryHead(int count);

}  // namespace tarvik::testing
