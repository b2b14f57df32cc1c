#include "export/report.h"

#include <cstdint>

#include "platform/output_file.h"

namespace tarvik {
namespace {

// Length of the well-formed UTF-8 sequence at text[i], or 0.
size_t Utf8SequenceLength(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t b = byte(i);
  size_t length = 0;
  uint32_t cp = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2, cp = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3, cp = b & 0x0Fu;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4, cp = b & 0x07u;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (byte(i + k) & 0x3Fu);
  }
  // Overlong forms, surrogates and code points beyond U+10FFFF are no UTF-8.
  if ((length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000) || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;
  }
  return length;
}

void AppendJsonString(std::string& out, const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (b < 0x80) {
      if (b == '"' || b == '\\') {
        out += '\\';
        out += static_cast<char>(b);
      } else if (b < 0x20) {
        out += "\\u00";
        out += kHex[b >> 4];
        out += kHex[b & 15];
      } else {
        out += static_cast<char>(b);
      }
      ++i;
      continue;
    }
    const size_t length = Utf8SequenceLength(text, i);
    if (length == 0) {
      out += "\\ufffd";
      ++i;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  out += '"';
}

}  // namespace

std::string ReportLine(const ConversionStatistics& run) {
  std::string line = "{\"file\":";
  AppendJsonString(line, run.SourcePath);
  line += ",\"size\":" + std::to_string(run.SourceSize);
  line += ",\"output\":";
  if (run.OutputPath.empty()) {
    line += "null";  // the file was not converted
  } else {
    AppendJsonString(line, run.OutputPath);
  }
  line += ",\"records\":" + std::to_string(run.RecordsWalked);
  line += ",\"lines\":" + std::to_string(run.LinesWritten);
  line += ",\"unknown_elements\":[";
  for (size_t i = 0; i < run.UnknownElements.size(); ++i) {
    const UnknownElement& e = run.UnknownElements[i];
    if (i) line += ',';
    line += "{\"record_start\":" + std::to_string(e.RecordStart) +
            ",\"position\":" + std::to_string(e.Position) + ",\"id\":" + std::to_string(e.Id) +
            "}";
  }
  line += "],\"unknown_element_count\":" + std::to_string(run.UnknownElementCount);
  line += ",\"checksum_mismatches\":" + std::to_string(run.ChecksumMismatches);
  line += ",\"trailing_bytes\":" + std::to_string(run.TrailingBytes);
  line += run.LineFailed ? ",\"line_failed\":true" : ",\"line_failed\":false";
  line += ",\"error\":";
  if (run.Error.empty()) {
    line += "null";
  } else {
    AppendJsonString(line, run.Error);
  }
  // Only the line of a file skipped as converted before has the key (--once).
  if (run.Skipped) line += ",\"skipped\":true";
  line += "}\n";
  return line;
}

ReportWriter::ReportWriter(std::unique_ptr<OutputSink> sink) : sink_(std::move(sink)) {}

ReportWriter::~ReportWriter() {
  if (sink_) sink_->Close();
}

void ReportWriter::ConversionDone(const ConversionStatistics& run) {
  if (!sink_ || !status_.ok()) return;
  const std::string line = ReportLine(run);
  size_t written = 0;
  status_ = sink_->Write(line.data(), line.size(), &written);
}

Status ReportWriter::Close() {
  if (!sink_) return status_;
  Status closed = sink_->Close();
  sink_.reset();
  return status_.ok() ? closed : status_;
}

}  // namespace tarvik
