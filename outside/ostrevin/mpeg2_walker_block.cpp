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

// The coefficient codes up to end_of_block, the first looked up in
// `first` (table.chains, or its non-intra variant for a block's first
// coefficient); index is the scan position before them (0 after an intra
// DC, -1 before a non-intra block's first coefficient). Past the end of the
// data the zero bits match no code, so the loop always ends. Scan positions
// only grow, so checking them after a whole chain of codes fails exactly
// where checking after each code would.
[[gnu::always_inline]] inline bool ReadCoefficients(Mpeg2SliceBits& bits, const DctVlc& table,
                                                    const DctChainEntry* first, bool mpeg1, int index) {
  const DctChainEntry* chains = first;
  for (;;) {
    bits.Fill();
    // Codes longer than the window take the same path as the others, only
    // from the second table.
    const uint32_t next = bits.Peek(16);
    const DctChainEntry* chain = &chains[next >> 4];
    if (chain->Kind() == DctChainKind::kLong) chain = &table.longChains[next & 0x3FF];
    chains = table.chains;
    const DctChainEntry& e = *chain;
    if (e.kindAndLength < 32) [[likely]] {  // kCoefficients: the byte is the length
      bits.Drop(e.kindAndLength);
      index += e.advance;
      if (index > 63) return false;
      continue;
    }
    if (e.Kind() == DctChainKind::kEnd) {
      bits.Drop(e.Length());
      return index + e.advance <= 63;
    }
    if (e.Kind() != DctChainKind::kEscape) return false;
    bits.Skip(e.Length());
    index += ReadEscape(bits, mpeg1) + 1;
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
  return ReadCoefficients(bits, *syntax.intraTable, syntax.intraTable->chains, syntax.mpeg1, 0);
}

// A non-intra block: at least one coefficient, the first of which may take
// the short '1s' code (no end of block can come first).
[[gnu::always_inline]] inline bool ReadNonIntraBlock(Mpeg2SliceBits& bits, const BlockSyntax& syntax) {
  const DctVlc& table = *syntax.interTable;
  return ReadCoefficients(bits, table, table.nonIntraChains, syntax.mpeg1, -1);
}

}  // namespace

bool ReadBlocks(Mpeg2SliceBits& stream, const BlockSyntax& syntax, bool intra, uint32_t pattern, int blockCount) {
  // A local copy stays in registers: the byte-wide table entries could
  // otherwise alias the reader's fields and force a store per code.
  Mpeg2SliceBits bits = stream;
  bool ok = true;
  if (intra) {
    // Luminance, then chrominance: two loops, so that which one a block is
    // costs no branch.
    int i = 0;
    for (; i < 4 && ok; ++i)
      if (pattern >> (blockCount - 1 - i) & 1) ok = ReadIntraBlock(bits, syntax, true);
    for (; i < blockCount && ok; ++i)
      if (pattern >> (blockCount - 1 - i) & 1) ok = ReadIntraBlock(bits, syntax, false);
  } else {
    // Non-intra blocks all read alike, so only their number matters.
    for (uint32_t coded = pattern & ((1u << blockCount) - 1); coded != 0 && ok; coded &= coded - 1)
      ok = ReadNonIntraBlock(bits, syntax);
  }
  stream = bits;
  return ok;
}

}  // namespace ostrevin
