// The record head: 16 bytes and the calling number's digits behind them.
#pragma once

namespace tarvik {

struct DecodingState;
class Ui;

// Decodes the head at ReadPos into CallRecord.Header, sets RecordStart to ReadPos and moves
// ReadPos past the head and the calling number's digit bytes (at least 16 bytes). Nothing in
// the head is tested.
void DecodeHeader(DecodingState& state, Ui& ui);

}  // namespace tarvik
