// Windows-1251, the code page of the settings file and of the exchange's texts.
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

// Decodes CP1251 bytes to UTF-8. The one byte that the code page leaves undefined (0x98)
// becomes U+FFFD.
std::string Cp1251ToUtf8(std::string_view bytes);

// Encodes UTF-8 to CP1251; a character that the code page lacks, or a malformed sequence,
// becomes "?".
std::string Utf8ToCp1251(std::string_view utf8);

// Whether every character of the UTF-8 text `utf8` has a byte in CP1251 (false also for a
// malformed sequence), so that Utf8ToCp1251 keeps it whole.
bool FitsCp1251(std::string_view utf8);

}  // namespace tarvik
