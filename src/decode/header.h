// The record head: 16 bytes and the calling number's digits behind them.
#pragma once

namespace tarvik {

struct DecodingState;

// Decodes the head at ReadPos into CallRecord.Header, sets RecordStart to ReadPos and moves
// ReadPos past the head and the calling number's digit bytes (at least 16 bytes). Nothing in
// the head is tested. It sets every field of the head. (The record loop lets the window
// handle its events once per record; the head needs no call of its own.)
void DecodeHeader(DecodingState& state);

}  // namespace tarvik
