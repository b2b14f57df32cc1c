// Where records end, found without decoding them: the head's digit count and the element
// chain stepped through with the lengths of layout.h. A parallel conversion cuts a file into
// chunks of whole records this way before the decoders see them (its first pass), so the walk
// must find exactly the record starts that DecodeHeader and DecodeElements find.
#pragma once

#include <cstdint>

namespace tarvik {

// The offset at which the record whose head stands at `start` ends: the first byte its chain
// did not consume, where the next record's head is read (an identifier 200, a byte that is no
// element identifier, or an offset at or past `size`). Every offset outside 0 to size - 1
// reads as 0, as it does for the decoders.
int64_t WalkRecord(const uint8_t* data, int64_t size, int64_t start);

}  // namespace tarvik
