#include "outside/ostrevin/mpeg2_walker_block.h"

namespace ostrevin {
namespace {

// The escape's six-bit run and its fixed-length level; returns the run.
int ReadEscape(Mpeg2SliceBits& bits, bool mpeg1) {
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
bool ReadCoefficients(Mpeg2SliceBits& bits, const DctVlc& table, bool mpeg1, int index) {
  for (;;) {
    const DctEntry& e = table.Lookup(bits.Peek(16));
    bits.Skip(e.length);
    if (e.code == DctCode::kCoefficient) {
      index += e.run + 1;
    } else if (e.code == DctCode::kEndOfBlock) {
      return true;
    } else if (e.code == DctCode::kEscape) {
      index += ReadEscape(bits, mpeg1) + 1;
    } else {
      return false;
    }
    if (index > 63) return false;
  }
}

}  // namespace

bool ReadIntraBlock(Mpeg2SliceBits& bits, const BlockSyntax& syntax, bool luma) {
  int size;
  if (luma) {
    const Mpeg2VlcEntry& e = DcSizeLuminanceVlc().entries[bits.Peek(9)];
    bits.Skip(e.length);
    size = e.value;
  } else {
    const Mpeg2VlcEntry& e = DcSizeChrominanceVlc().entries[bits.Peek(10)];
    bits.Skip(e.length);
    size = e.value;
  }
  bits.Skip(size);
  if (syntax.dcOnly) return !bits.Overrun();
  return ReadCoefficients(bits, *syntax.intraTable, syntax.mpeg1, 0);
}

bool ReadNonIntraBlock(Mpeg2SliceBits& bits, const BlockSyntax& syntax) {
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

}  // namespace ostrevin
