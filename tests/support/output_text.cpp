#include "support/output_text.h"

namespace tarvik::testing {

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

std::vector<std::string> LfLines(std::string_view text) {
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string_view::npos; at = end + 1)
    lines.emplace_back(text.substr(at, end - at));
  return lines;
}

int64_t CountLines(std::string_view text) {
  int64_t lines = 0;
  for (size_t at = text.find("\r\n"); at != std::string_view::npos; at = text.find("\r\n", at + 2))
    ++lines;
  return lines;
}

std::string WholeLinesWithin(std::string_view text, int64_t bytes) {
  const size_t end = text.substr(0, static_cast<size_t>(bytes)).rfind("\r\n");
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 2));
}

std::vector<std::string> BlankLineFields(uint32_t index, uint32_t callId,
                                         std::string_view nullText) {
  std::vector<std::string> fields(51, "0");
  fields[0] = std::to_string(index);
  fields[1] = std::to_string(callId);
  for (int f : {3, 5, 6, 14, 39}) fields[f - 1] = "";
  for (int f : {4, 8, 9, 15, 16, 17, 18}) fields[f - 1] = std::string(nullText);
  return fields;
}

std::string JoinLine(const std::vector<std::string>& fields, char delimiter) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) line += delimiter;
    line += fields[i];
  }
  return line + "\r\n";
}

std::vector<std::string> LineIndexes(std::string_view text) {
  std::vector<std::string> indexes;
  for (const std::string& line : SplitLines(text))
    indexes.push_back(line.substr(0, line.find_first_of(",;\t")));
  return indexes;
}

}  // namespace tarvik::testing
