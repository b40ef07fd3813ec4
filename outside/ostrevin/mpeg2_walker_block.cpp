#include "outside/ostrevin/mpeg2_walker_block.h"

namespace ostrevin {
namespace {

// The escape's six-bit run and its fixed-length level; returns the run.
// Inlined so that the coefficient loop's reader never leaves registers.
[[gnu::always_inline]] inline int ReadEscape(Mpeg2SliceBits& bits, bool mpeg1) {
  const int run = static_cast<int>(bits.Read(6));
  if (mpeg1) {
    // 8-bit level; 0 and -128 announce a second byte.
    if ((bits.Read(8) & 0x7F) == 0) bits.Skip(8);
  } else {
    bits.Skip(12);
  }
  return run;
}

// The codes after the first coefficient, up to end_of_block; index is the
// scan position of the last coefficient read (0 for an intra DC). Past the
// end of the data the zero bits match no code, so the loop always ends.
[[gnu::always_inline]] inline bool ReadCoefficients(Mpeg2SliceBits& bits, const DctVlc& table, bool mpeg1,
                                                    int index) {
  for (;;) {
    const uint32_t next = bits.Peek(16);
    if (next >= 0x400) {
      const DctPairEntry& e = table.pairs[next >> 4];
      bits.Skip(e.length);
      if (e.code == DctCode::kCoefficient) {
        index += e.advance;
        if (index > 63) return false;
        if (e.endOfBlock) return true;
        continue;
      }
      if (e.code == DctCode::kEndOfBlock) return true;
      if (e.code != DctCode::kEscape) return false;
      index += ReadEscape(bits, mpeg1) + 1;
    } else {
      // The long codes, six zeros on; no end of block or escape among them.
      const DctEntry& e = table.low[next & 0x3FF];
      if (e.code != DctCode::kCoefficient) return false;
      bits.Skip(e.length);
      index += e.run + 1;
    }
    if (index > 63) return false;
  }
}

[[gnu::always_inline]] inline bool ReadIntraBlock(Mpeg2SliceBits& bits, const BlockSyntax& syntax, bool luma) {
  int size;
  if (luma) {
    const Mpeg2VlcEntry& e = syntax.dcSizeLuminance->entries[bits.Peek(9)];
    bits.Skip(e.length);
    size = e.value;
  } else {
    const Mpeg2VlcEntry& e = syntax.dcSizeChrominance->entries[bits.Peek(10)];
    bits.Skip(e.length);
    size = e.value;
  }
  bits.Skip(size);
  if (syntax.dcOnly) return !bits.Overrun();
  return ReadCoefficients(bits, *syntax.intraTable, syntax.mpeg1, 0);
}

[[gnu::always_inline]] inline bool ReadNonIntraBlock(Mpeg2SliceBits& bits, const BlockSyntax& syntax) {
  const DctVlc& table = *syntax.interTable;
  int index;
  if (bits.Peek(1)) {
    bits.Skip(2);  // '1s': run 0, level ±1
    index = 0;
  } else {
    const DctEntry& e = table.Lookup(bits.Peek(16));
    bits.Skip(e.length);
    if (e.code == DctCode::kCoefficient) {
      index = e.run;
    } else if (e.code == DctCode::kEscape) {
      index = ReadEscape(bits, syntax.mpeg1);
    } else {
      return false;  // no end of block before the first coefficient
    }
  }
  if (index > 63) return false;
  return ReadCoefficients(bits, table, syntax.mpeg1, index);
}

}  // namespace

bool ReadBlocks(Mpeg2SliceBits& stream, const BlockSyntax& syntax, bool intra, uint32_t pattern, int blockCount) {
  // A local copy stays in registers: the byte-wide table entries could
  // otherwise alias the reader's fields and force a store per code.
  Mpeg2SliceBits bits = stream;
  bool ok = true;
  for (int i = 0; i < blockCount && ok; ++i) {
    if (!(pattern >> (blockCount - 1 - i) & 1)) continue;
    ok = intra ? ReadIntraBlock(bits, syntax, i < 4) : ReadNonIntraBlock(bits, syntax);
  }
  stream = bits;
  return ok;
}

}  // namespace ostrevin
