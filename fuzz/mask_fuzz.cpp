// Fuzz target: MatchesMask, the wildcard match of the directory search, against a plain
// table-filling matcher of its own. Names come from the AMA folder, which others fill.
//
// Input: byte 0 is the mask's length (taken modulo what is left), then the mask, then the
// name. "*" is any run of characters, "?" one character, letters A to Z match either case.
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_ui.h"
#include "platform/files.h"

namespace {

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// at[i][j]: the first i characters of the mask match the first j of the name.
bool TableMatch(std::string_view mask, std::string_view name) {
  const size_t w = name.size() + 1;
  std::vector<uint8_t> at((mask.size() + 1) * w, 0);
  at[0] = 1;
  for (size_t i = 1; i <= mask.size(); ++i) {
    const char m = mask[i - 1];
    for (size_t j = 0; j <= name.size(); ++j) {
      bool ok = false;
      if (m == '*') {
        ok = at[(i - 1) * w + j] || (j > 0 && at[i * w + j - 1]);
      } else if (j > 0) {
        ok = at[(i - 1) * w + j - 1] && (m == '?' || Fold(m) == Fold(name[j - 1]));
      }
      at[i * w + j] = ok;
    }
  }
  return at[mask.size() * w + name.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size == 0 || size > 600) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(input + 1), size - 1);
  const size_t maskLength = input[0] % (rest.size() + 1);
  const std::string_view mask = rest.substr(0, maskLength);
  const std::string_view name = rest.substr(maskLength);
  TARVIK_FUZZ_CHECK(tarvik::MatchesMask(mask, name) == TableMatch(mask, name));
  return 0;
}
