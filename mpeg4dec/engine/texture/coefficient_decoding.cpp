// Texture coefficients: the TCOEF code words with their three escapes (the
// short header's one escape form), looked up straight to their events.
#include "mpeg4dec/engine/texture/coefficient_bits.h"
#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec {

namespace {

// The level of magnitude `magnitude` with the sign bit that follows a code
// word of `length` bits at the top of `ahead`.
inline int Signed(int magnitude, uint64_t ahead, int length) {
  const int negative = static_cast<int>((ahead << length) >> 63);
  return (magnitude ^ -negative) + negative;
}

}  // namespace

// The event an escape code stands for, from the bits that follow it (at
// the top of `ahead`, at least 23 of them): the level or run extended (types
// 1 and 2, whose code word `table` decodes again) or coded in full (type 3;
// short header: its one escape form). `bits` 0: they do not form an event.
VopDecoder::EscapeEvent VopDecoder::DecodeEscape(uint64_t ahead, const RunLevelTable& table, bool intraTable) const {
  EscapeEvent e{};
  if (shortHeader_) {
    const int code = static_cast<int>((ahead >> 49) & 255);
    // 0 and 128 are not levels; they leave the coefficient empty.
    e.level = static_cast<int16_t>(code == 0 || code == 128 ? 0 : code > 128 ? code - 256 : code);
    e.run = static_cast<uint8_t>((ahead >> 57) & 63);
    e.last = static_cast<uint8_t>(ahead >> 63);
    e.bits = 1 + 6 + 8;
    return e;
  }
  if ((ahead >> 62) == 3) {
    // Type 3: last (1), run (6), marker, level (12, two's complement), marker.
    if (((ahead >> 54) & 1) == 0 || ((ahead >> 41) & 1) == 0) return e;
    const int code = static_cast<int>((ahead >> 42) & 4095);
    e.level = static_cast<int16_t>(code >= 2048 ? code - 4096 : code);
    e.run = static_cast<uint8_t>((ahead >> 55) & 63);
    e.last = static_cast<uint8_t>((ahead >> 61) & 1);
    e.bits = 2 + 1 + 6 + 1 + 12 + 1;
    return e;
  }
  // Type 1 ("0") adds the largest level coded for its run, type 2 ("10")
  // the longest run coded with its level plus one.
  const bool type1 = (ahead >> 63) == 0;
  const int prefix = type1 ? 1 : 2;
  const uint64_t code = ahead << prefix;
  const RunLevelEntry& inner = table.Lookup(code);
  if (inner.level == 0) return e;  // no code word, or the escape again
  const EscapeLimits& limits = intraTable ? tables_->intraLimits : tables_->interLimits;
  int run = inner.run, magnitude = inner.level;
  if (type1) {
    magnitude += limits.lmax[inner.last][run];
  } else {
    if (magnitude >= 32 || limits.runOffset[inner.last][magnitude] == 0) return e;
    run += limits.runOffset[inner.last][magnitude];
  }
  e.level = static_cast<int16_t>(Signed(magnitude, code, inner.length));
  e.run = static_cast<uint8_t>(run);
  e.last = inner.last;
  e.bits = static_cast<uint8_t>(prefix + inner.length + 1);
  return e;
}

// Events from position `start` on into levels_ (raster order through
// `scan`); `positions` gets the OR of the raster positions written. false on
// a code that does not decode, a bad escape, a run past coefficient 63 or
// codes running past the end of the data.
bool VopDecoder::DecodeCoefficients(int start, const uint8_t* scan, bool intraTable, uint32_t& positions) {
  const RunLevelTable& table = !intraTable    ? tables_->interRunLevels
                               : shortHeader_ ? tables_->advancedIntraRunLevels
                                              : tables_->intraRunLevels;
  CoefficientBits bits(*reader_);
  int16_t* levels = levels_.data();
  uint32_t written = 0;
  int position = start;
  for (;;) {
    // One look at the stream for the code word and its sign bit, or for the
    // whole of an escape.
    const uint64_t ahead = bits.Peek();
    const RunLevelEntry& e = table.Lookup(ahead);
    const int length = e.length;
    int run = e.run, last = e.last, level = e.level;
    if (level != 0) {
      level = Signed(level, ahead, length);
      bits.Skip(length + 1);
    } else {
      if (length == 0) return false;
      const EscapeEvent escape = DecodeEscape(ahead << length, table, intraTable);
      if (escape.bits == 0) return false;
      run = escape.run;
      last = escape.last;
      level = escape.level;
      bits.Skip(length + escape.bits);
    }
    position += run;
    if (position > 63) return false;
    const int index = scan[position];
    levels[index] = static_cast<int16_t>(level);
    written |= static_cast<uint32_t>(index);
    ++position;
    if (last) break;
  }
  positions |= written;
  return bits.Commit();
}

}  // namespace mpeg4dec
