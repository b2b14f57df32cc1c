// The oracle: the line that a well-formed record must give, told from the values the
// generator chose. It shares nothing with the decoder or the export line but the identifiers.
#include <string>

#include "amagen/amagen.h"
#include "decode/layout.h"

namespace amagen {

namespace layout = tarvik::layout;

namespace {

// The character of a nibble, or 0 for the nibbles that stand for none.
char NibbleText(uint8_t nibble) {
  if (nibble <= 9) return static_cast<char>('0' + nibble);
  if (nibble == 11) return '*';
  if (nibble == 12) return '#';
  return 0;
}

// The text a digit string shows: every nibble that has a character, in order; for an odd
// count the last digit's byte gives its first character, the pad nibble's when the digit
// has none. Cut at `capacity`.
std::string DigitText(const Digits& d, size_t capacity) {
  std::string text;
  const size_t n = d.Nibbles.size();
  for (size_t i = 0; i < n; ++i) {
    if (char c = NibbleText(d.Nibbles[i])) text += c;
  }
  if (n % 2 == 1 && !NibbleText(d.Nibbles[n - 1])) {
    if (char c = NibbleText(d.Pad)) text += c;
  }
  if (text.size() > capacity) text.resize(capacity);
  return text;
}

std::string TwoDigits(uint8_t b) {
  std::string s = std::to_string(b).substr(0, 2);
  return s.size() == 1 ? "0" + s : s;
}

std::string DateText(const Element& e) {
  return std::to_string(2000 + e.Time[0]) + "-" + TwoDigits(e.Time[1]) + "-" + TwoDigits(e.Time[2]);
}

std::string TimeText(const Element& e) {
  return TwoDigits(e.Time[3]) + ":" + TwoDigits(e.Time[4]) + ":" + TwoDigits(e.Time[5]) + "." +
         std::to_string(e.Time[6] * 100).substr(0, 3);
}

std::string Bit(uint8_t byte, int k) { return (byte >> k & 1) ? "1" : "0"; }

}  // namespace

std::vector<std::string> ExpectedFields(const Record& record, std::string_view nullText) {
  // An element that occurs twice shows its later occurrence.
  const Element* last[256] = {};
  for (const Element& e : record.Elements) last[e.Id] = &e;
  auto at = [&](uint8_t id) { return last[id]; };
  const std::string null(nullText);
  auto num = [](uint64_t v) { return std::to_string(v); };
  auto numOr0 = [&](uint8_t id, auto pick) { return at(id) ? num(pick(*at(id))) : "0"; };

  const RecordHead& h = record.Head;
  const Element* e100 = at(layout::kCalledNumber);
  const Element* e101 = at(layout::kNumber101);
  const Element* e102 = at(layout::kStartTime);
  const Element* e103 = at(layout::kEndTime);
  const Element* e109 = at(layout::kNumber109);
  const Element* e112 = at(layout::kFailureCause);
  const Element* e113 = at(layout::kElement113);
  const Element* e114 = at(layout::kElement114);
  const Element* e116 = at(layout::kChecksum);

  std::vector<std::string> f;
  f.push_back(num(h.RecordIndex));                                                       // 1
  f.push_back(num(h.CallId));                                                            // 2
  f.push_back(DigitText(h.CallingNumber, 32));                                           // 3
  f.push_back(e100 ? DigitText(e100->Number, 32) : null);                                // 4
  f.push_back(e102 ? DateText(*e102) : "");                                              // 5
  f.push_back(e102 ? TimeText(*e102) : "");                                              // 6
  f.push_back(e102 ? Bit(e102->FlagByte, 0) : "0");                                      // 7
  f.push_back(e103 ? DateText(*e103) : null);                                            // 8
  f.push_back(e103 ? TimeText(*e103) : null);                                            // 9
  f.push_back(numOr0(layout::kCallDuration, [](const Element& e) { return e.Value; }));  // 10
  f.push_back(num(h.Byte14 >> 4));                                                       // 11
  f.push_back(Bit(h.Flags12, 1));                                                        // 12
  f.push_back((h.Flags11 & 0x08) ? "16" : e112 ? num(e112->Byte1) : "0");                // 13
  f.push_back(e109 ? DigitText(e109->Number, 40) : "");                                  // 14
  f.push_back(e113 ? num(e113->Word1) : null);                                           // 15
  f.push_back(e113 ? num(e113->Word3) : null);                                           // 16
  f.push_back(e114 ? num(e114->Word1) : null);                                           // 17
  f.push_back(e114 ? num(e114->Word3) : null);                                           // 18
  for (const Element* e : {e113, e114}) {  // 19-21, 22-24
    f.push_back(e ? num(e->Byte5) : "0");
    f.push_back(e ? num(e->Word6) : "0");
    f.push_back(e ? num(e->Byte8) : "0");
  }
  for (int k = 0; k < 8; ++k) f.push_back(Bit(h.Flags11, k));                          // 25-32
  for (int k : {0, 2, 3, 4, 5}) f.push_back(Bit(h.Flags12, k));                        // 33-37
  f.push_back(e101 ? Bit(e101->FlagByte, 0) : "0");                                    // 38
  f.push_back(e101 ? DigitText(e101->Number, 32) : "");                                // 39
  f.push_back(e103 ? Bit(e103->FlagByte, 0) : "0");                                    // 40
  f.push_back(numOr0(layout::kElement104, [](const Element& e) { return e.Value; }));  // 41
  f.push_back(numOr0(layout::kElement105, [](const Element& e) { return e.Byte1; }));  // 42
  f.push_back(numOr0(layout::kElement105, [](const Element& e) { return e.Byte2; }));  // 43
  f.push_back(numOr0(layout::kElement106, [](const Element& e) { return e.Byte1; }));  // 44
  f.push_back(numOr0(layout::kElement107, [](const Element& e) { return e.Byte1; }));  // 45
  f.push_back(numOr0(layout::kElement108, [](const Element& e) { return e.Byte1; }));  // 46
  f.push_back(numOr0(layout::kElement108, [](const Element& e) { return e.Byte2; }));  // 47
  f.push_back(numOr0(layout::kElement110, [](const Element& e) { return e.Byte1; }));  // 48
  f.push_back(numOr0(layout::kElement111, [](const Element& e) { return e.Byte1; }));  // 49
  f.push_back(e116 && e116->SumError != 0 ? "1" : "0");                                // 50
  f.push_back(numOr0(layout::kElement121, [](const Element& e) { return e.Word2; }));  // 51
  return f;
}

std::string ExpectedLine(const Record& record, char delimiter, std::string_view nullText) {
  std::vector<std::string> fields = ExpectedFields(record, nullText);
  std::string line = fields[0];
  for (size_t i = 1; i < fields.size(); ++i) {
    line += delimiter;
    line += fields[i];
  }
  return line + "\r\n";
}

std::string ExpectedOutput(const File& file, char delimiter, std::string_view nullText) {
  std::string out;
  for (const Record& r : file.Records) out += ExpectedLine(r, delimiter, nullText);
  return out;
}

}  // namespace amagen
