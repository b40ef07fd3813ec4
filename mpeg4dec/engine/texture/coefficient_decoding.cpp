// Texture coefficients: the TCOEF code words with their three escapes (the
// short header's one escape form), looked up straight to their events.
#include <array>

#include "mpeg4dec/engine/dsp/dequant.h"
#include "mpeg4dec/engine/texture/coefficient_bits.h"
#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec {

namespace {

// An escape's event and the bits it takes after the escape code (0: the
// bits do not form an event).
struct EscapeEvent {
  int16_t level;
  uint8_t run, last, bits;
};

// The escape of type 3 (after the escape code, at the top of `ahead`).
inline bool IsFullEscape(uint64_t ahead) { return (ahead >> 62) == 3; }

// Type 3: last (1), run (6), marker, level (12, two's complement), marker.
inline EscapeEvent FullEscape(uint64_t ahead) {
  EscapeEvent e{};
  if (((ahead >> 54) & 1) == 0 || ((ahead >> 41) & 1) == 0) return e;
  const int code = static_cast<int>((ahead >> 42) & 4095);
  e.level = static_cast<int16_t>(code >= 2048 ? code - 4096 : code);
  e.run = static_cast<uint8_t>((ahead >> 55) & 63);
  e.last = static_cast<uint8_t>((ahead >> 61) & 1);
  e.bits = 2 + 1 + 6 + 1 + 12 + 1;
  return e;
}

// The short header's escape: last (1), run (6), level (8, two's complement).
inline EscapeEvent ShortHeaderEscape(uint64_t ahead) {
  EscapeEvent e{};
  const int code = static_cast<int>((ahead >> 49) & 255);
  // 0 and 128 are not levels; they leave the coefficient empty.
  e.level = static_cast<int16_t>(code == 0 || code == 128 ? 0 : code > 128 ? code - 256 : code);
  e.run = static_cast<uint8_t>((ahead >> 57) & 63);
  e.last = static_cast<uint8_t>(ahead >> 63);
  e.bits = 1 + 6 + 8;
  return e;
}

// Types 1 ("0") and 2 ("10"): the code word that follows, which `table`
// decodes again, with its level or run extended. Type 1 adds the largest
// level coded for its run, type 2 the longest run coded with its level
// plus one.
inline EscapeEvent ExtendedEscape(uint64_t ahead, const RunLevelTable& table, const EscapeLimits& limits) {
  EscapeEvent e{};
  const bool type1 = (ahead >> 63) == 0;
  const int prefix = type1 ? 1 : 2;
  const RunLevelEntry& inner = table.Lookup(ahead << prefix);
  if (inner.level == 0) return e;  // no code word, or the escape again
  int run = inner.Run();
  const int negative = inner.level < 0;
  int magnitude = negative ? -inner.level : inner.level;
  if (type1) {
    magnitude += limits.lmax[inner.last][run];
  } else {
    if (limits.runOffset[inner.last][magnitude] == 0) return e;
    run += limits.runOffset[inner.last][magnitude];
  }
  e.level = static_cast<int16_t>(negative ? -magnitude : magnitude);
  e.run = static_cast<uint8_t>(run);
  e.last = inner.last;
  e.bits = static_cast<uint8_t>(prefix + inner.skip);
  return e;
}

// Where the coefficient loop puts each event's level: a table code's level
// (at most RunLevelTable::kMaxLevel in magnitude), or an escape's.
struct LevelSink {
  int16_t* levels;
  void Code(size_t index, int level) const { levels[index] = static_cast<int16_t>(level); }
  void Escape(int index, int level) const { levels[index] = static_cast<int16_t>(level); }
};

// Inter levels dequantised on the way by the H.263 method.
struct H263InterSink {
  int16_t* coefficients;
  int32_t twoQ, offset;
  static constexpr int16_t Dequantised(int level, int32_t twoQ, int32_t offset) {
    return level == 0 ? int16_t{0} : H263Coefficient(level < 0 ? -level : level, level < 0 ? 1 : 0, twoQ, offset);
  }
  void Code(size_t index, int level) const { coefficients[index] = Dequantised(level, twoQ, offset); }
  void Escape(int index, int level) const { coefficients[index] = Dequantised(level, twoQ, offset); }
};

// The table codes' dequantised levels for each quantiser of five bits,
// indexed [q][kLevelBias + level]: no saturation reaches them.
constexpr int kLevelBias = 32;
constexpr int kRowQuantisers = 32;
static_assert(kLevelBias > RunLevelTable::kMaxLevel);
static_assert((2 * RunLevelTable::kMaxLevel + 1) * (kRowQuantisers - 1) <= 2047);
using DequantisedLevelRows = std::array<std::array<int16_t, 2 * kLevelBias>, kRowQuantisers>;
constexpr DequantisedLevelRows MakeDequantisedLevelRows() {
  DequantisedLevelRows rows{};
  for (int q = 1; q < kRowQuantisers; ++q)
    for (int level = -RunLevelTable::kMaxLevel; level <= RunLevelTable::kMaxLevel; ++level)
      rows[q][kLevelBias + level] = H263InterSink::Dequantised(level, 2 * q, (q & 1) ? q : q - 1);
  return rows;
}
constexpr DequantisedLevelRows kDequantisedLevelRows = MakeDequantisedLevelRows();

// The same for quantisers 1..31 with the table codes' values read from
// their quantiser's row.
struct H263InterRowSink {
  int16_t* coefficients;
  const int16_t* row;  // at level 0 of the quantiser's row
  int32_t twoQ, offset;
  void Code(size_t index, int level) const { coefficients[index] = row[level]; }
  void Escape(int index, int level) const { coefficients[index] = H263InterSink::Dequantised(level, twoQ, offset); }
};

// A block's events from scan position `start` on, read from `bits` into
// `sink`; `positions` gets the OR of the raster positions written. false on
// a code that does not decode, a bad escape or a run past coefficient 63.
// Inlined, so that the reading state stays in registers.
// Three codes per refill: a refill holds at least 56 bits, a table code
// takes at most 13 and an escape refills for itself and leaves at least 26,
// so each code finds its 13 bits held.
template <bool kInData = false, class Sink>
[[gnu::always_inline]] inline bool ReadBlockCodes(CoefficientBits& bits, const RunLevelTable& table, const EscapeLimits& limits, bool shortHeader,
                    int start, const uint8_t* scan, uint32_t& positions, const Sink& sink) {
  static_assert(56 - 3 * RunLevelTable::kMaxCodeBits >= 0 && 56 - 30 - RunLevelTable::kMaxCodeBits >= 0);
  // Of the loop's width, so that an index read for a store is ORed in as it is.
  size_t written = 0;
  intptr_t position = start - 1;  // the scan position last written
  bool ok = true;
  // The next event; false once the block ended (ok false: at a fault).
  const auto event = [&]() __attribute__((always_inline)) {
    // One look at the stream for the code word and its sign bit.
    const uint64_t ahead = bits.Peek();
    const RunLevelEntry* e = &table.Primary(ahead);
    if (e->level == 0) [[unlikely]] {
      e = &table.Lookup(ahead);
      if (e->level == 0) {
        if (e->skip == 0) return ok = false;
        // The escape code, then its event.
        bits.Refill<kInData>();
        const uint64_t rest = bits.Peek() << e->skip;
        const EscapeEvent escape = shortHeader          ? ShortHeaderEscape(rest)
                                   : IsFullEscape(rest) ? FullEscape(rest)
                                                        : ExtendedEscape(rest, table, limits);
        if (escape.bits == 0) return ok = false;
        bits.Take(e->skip + escape.bits);
        position += escape.run + 1;
        if (position > 63) return ok = false;
        const int index = scan[position];
        sink.Escape(index, escape.level);
        written |= static_cast<size_t>(index);
        return !escape.last;
      }
    }
    bits.Take(e->skip);
    position += e->advance;
    if (position > 63) [[unlikely]] {
      // The block's last code (its advance carries kLastAdvance), or a run
      // past the block.
      position -= RunLevelEntry::kLastAdvance;
      if (static_cast<uintptr_t>(position) > 63) return ok = false;
      const size_t index = scan[position];
      sink.Code(index, e->level);
      written |= index;
      return false;
    }
    const size_t index = scan[position];
    sink.Code(index, e->level);
    written |= index;
    return true;
  };
  do bits.Refill<kInData>();
  while (event() && event() && event());
  if (!ok) return false;
  positions |= static_cast<uint32_t>(written);
  return true;
}

// Each coded block of `mode` (cleared before) from one reading session:
// its coefficients through `sink` into its kept block, its extent set. A
// block that does not decode is marked Full and leaves the reader at its
// start; one whose codes run past the data leaves it there.
template <class Sink>
bool ReadKeptInterBlocks(CoreBitReader& reader, const SharedVlcTables& tables, bool shortHeader,
                         const MacroblockMode& mode, const uint8_t* scan,
                         std::array<std::array<int16_t, 64>, 6>& blocks, std::array<IdctExtent, 6>& extents, Sink sink) {
  CoefficientBits bits(reader);
  // The table's address as one value the loop keeps, so that a look-up is
  // one address computation.
  const RunLevelTable* table = &tables.interRunLevels;
  asm("" : "+r"(table));
  for (size_t b = 0; b < 6; ++b) {
    if (!mode.BlockCoded(static_cast<int>(b))) continue;
    const int64_t begin = bits.Position();
    sink.coefficients = blocks[b].data();
    uint32_t positions = 0;
    // Most blocks lie well inside the data: their loop tests no bound.
    const bool ok =
        bits.RoomForBlock()
            ? ReadBlockCodes<true>(bits, *table, tables.interLimits, shortHeader, 0, scan, positions, sink)
            : ReadBlockCodes(bits, *table, tables.interLimits, shortHeader, 0, scan, positions, sink);
    if (!ok) {
      extents[b] = IdctExtent::Full;
      bits.CommitAt(begin);
      return false;
    }
    if (!bits.WithinData()) {
      extents[b] = IdctExtent::Full;
      return false;
    }
    extents[b] = ExtentOfPositions(positions);
  }
  bits.Commit();
  return true;
}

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
  const EscapeLimits& limits = intraTable ? tables_->intraLimits : tables_->interLimits;
  CoefficientBits bits(*reader_);
  // A block well inside the data reads with no bound test per code.
  const bool ok = bits.RoomForBlock()
                      ? ReadBlockCodes<true>(bits, table, limits, shortHeader_, start, scan, positions, sink)
                      : ReadBlockCodes<false>(bits, table, limits, shortHeader_, start, scan, positions, sink);
  return ok && bits.Commit();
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
  if (q > 0 && q < kRowQuantisers) {
    const int16_t* row = kDequantisedLevelRows[static_cast<size_t>(q)].data() + kLevelBias;
    // The row's address as one value the loop keeps, not rebuilt from q at
    // every code.
    asm("" : "+r"(row));
    const H263InterRowSink sink{coefficients, row, 2 * q, offset};
    return DecodeCoefficientsTo(0, scan, intraTable, positions, sink);
  }
  return DecodeCoefficientsTo(0, scan, intraTable, positions, H263InterSink{coefficients, 2 * q, offset});
}

// The coded blocks of an inter macroblock (cleared before), H.263 levels of
// the inter table dequantised with its quantiser, into the kept blocks.
bool VopDecoder::DecodeH263InterMbCoefficients(const MacroblockMode& mode, const uint8_t* scan) {
  const int32_t q = mode.quantiser;
  const int32_t offset = (q & 1) ? q : q - 1;
  if (q > 0 && q < kRowQuantisers) {
    const int16_t* row = kDequantisedLevelRows[static_cast<size_t>(q)].data() + kLevelBias;
    asm("" : "+r"(row));
    return ReadKeptInterBlocks(*reader_, *tables_, shortHeader_, mode, scan, interBlocks_, interExtents_,
                               H263InterRowSink{nullptr, row, 2 * q, offset});
  }
  return ReadKeptInterBlocks(*reader_, *tables_, shortHeader_, mode, scan, interBlocks_, interExtents_,
                             H263InterSink{nullptr, 2 * q, offset});
}

}  // namespace mpeg4dec
