// Texture coefficients: the TCOEF code words with their three escapes (the
// short header's one escape form), looked up straight to their events.
#include "mpeg4dec/engine/dsp/dequant.h"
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

// Type 3: last (1), run (6), marker, level (12, two's complement), marker.
VopDecoder::EscapeEvent VopDecoder::FullEscape(uint64_t ahead) {
  EscapeEvent e{};
  if (((ahead >> 54) & 1) == 0 || ((ahead >> 41) & 1) == 0) return e;
  const int code = static_cast<int>((ahead >> 42) & 4095);
  e.level = static_cast<int16_t>(code >= 2048 ? code - 4096 : code);
  e.run = static_cast<uint8_t>((ahead >> 55) & 63);
  e.last = static_cast<uint8_t>((ahead >> 61) & 1);
  e.bits = 2 + 1 + 6 + 1 + 12 + 1;
  return e;
}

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
  if (IsFullEscape(ahead)) return FullEscape(ahead);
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

namespace {

// Where the coefficient loop puts each event's level: a table code's as its
// magnitude and sign, an escape's as a signed value.
struct LevelSink {
  int16_t* levels;
  void Code(int index, int magnitude, int negative) const {
    levels[index] = static_cast<int16_t>((magnitude ^ -negative) + negative);
  }
  void Escape(int index, int level) const { levels[index] = static_cast<int16_t>(level); }
};

// Inter levels dequantised on the way by the H.263 method. Table codes'
// levels (at most RunLevelTable::kMaxLevel) stay within the saturation
// limits at quantisers up to kMaxUnsaturatedQ: there kSaturate is false
// and their values are taken as they are.
constexpr int32_t kMaxUnsaturatedQ = 2047 / (2 * RunLevelTable::kMaxLevel + 1);

template <bool kSaturate>
struct H263InterSink {
  int16_t* coefficients;
  int32_t twoQ, offset;
  void Code(int index, int magnitude, int negative) const {
    if constexpr (kSaturate) {
      coefficients[index] = H263Coefficient(magnitude, negative, twoQ, offset);
    } else {
      const int32_t v = magnitude * twoQ + offset;
      coefficients[index] = static_cast<int16_t>((v ^ -negative) + negative);
    }
  }
  void Escape(int index, int level) const {
    coefficients[index] = level == 0 ? int16_t{0} : H263Coefficient(level < 0 ? -level : level, level < 0 ? 1 : 0, twoQ, offset);
  }
};

}  // namespace

// Events from position `start` on through `scan` into `sink`; `positions`
// gets the OR of the raster positions written. false on a code that does
// not decode, a bad escape, a run past coefficient 63 or codes running past
// the end of the data.
template <class Sink>
bool VopDecoder::DecodeCoefficientsTo(int start, const uint8_t* scan, bool intraTable, uint32_t& positions,
                                      const Sink& sink) {
  const RunLevelTable& table = !intraTable    ? tables_->interRunLevels
                               : shortHeader_ ? tables_->advancedIntraRunLevels
                                              : tables_->intraRunLevels;
  CoefficientBits bits(*reader_);
  uint32_t written = 0;
  int position = start;
  for (;;) {
    // One look at the stream for the code word and its sign bit, or for the
    // whole of an escape.
    const uint64_t ahead = bits.Peek();
    const RunLevelEntry& e = table.Lookup(ahead);
    const int length = e.length;
    const int last = e.last;
    if (e.level != 0) [[likely]] {
      const int negative = static_cast<int>((ahead << length) >> 63);
      bits.Skip(length + 1);
      position += e.run;
      if (position > 63) return false;
      const int index = scan[position];
      sink.Code(index, e.level, negative);
      written |= static_cast<uint32_t>(index);
      ++position;
      if (last) break;
      continue;
    }
    if (length == 0) return false;
    // The escape in full, common at fine quantisers, is read in the loop.
    const uint64_t rest = ahead << length;
    const EscapeEvent escape =
        !shortHeader_ && IsFullEscape(rest) ? FullEscape(rest) : DecodeEscape(rest, table, intraTable);
    if (escape.bits == 0) return false;
    bits.Skip(length + escape.bits);
    position += escape.run;
    if (position > 63) return false;
    const int index = scan[position];
    sink.Escape(index, escape.level);
    written |= static_cast<uint32_t>(index);
    ++position;
    if (escape.last) break;
  }
  positions |= written;
  return bits.Commit();
}

// Levels into levels_ (raster order).
bool VopDecoder::DecodeCoefficients(int start, const uint8_t* scan, bool intraTable, uint32_t& positions) {
  return DecodeCoefficientsTo(start, scan, intraTable, positions, LevelSink{levels_.data()});
}

// An inter block's coefficients, dequantised by the H.263 method with
// quantiser q, into `coefficients` (raster order, zero elsewhere before).
bool VopDecoder::DecodeH263InterCoefficients(const uint8_t* scan, bool intraTable, int32_t q, int16_t* coefficients,
                                             uint32_t& positions) {
  const int32_t offset = (q & 1) ? q : q - 1;
  if (q <= kMaxUnsaturatedQ)
    return DecodeCoefficientsTo(0, scan, intraTable, positions, H263InterSink<false>{coefficients, 2 * q, offset});
  return DecodeCoefficientsTo(0, scan, intraTable, positions, H263InterSink<true>{coefficients, 2 * q, offset});
}

}  // namespace mpeg4dec
