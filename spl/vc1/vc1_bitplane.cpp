#include "spl/vc1/vc1_bitplane.h"

namespace SPL_VC1 {

namespace {

constexpr int kNorm6MaxLength = 13;

// For every 13-bit pattern, the length of the Norm-6 code it begins with
// (0: none), so a code is recognised as its bits arrive.
struct Norm6Lengths {
  uint8_t length[1 << kNorm6MaxLength] = {};
  constexpr Norm6Lengths() {
    for (const Norm6Code& c : kNorm6Codes) {
      const int shift = kNorm6MaxLength - c.length;
      for (uint32_t i = uint32_t{c.bits} << shift; i < uint32_t(c.bits + 1u) << shift; ++i) length[i] = c.length;
    }
  }
};
constexpr Norm6Lengths kNorm6Lengths;

// IMODE (Table 69): Raw 0000, Norm-2 10, Diff-2 001, Norm-6 11, Diff-6 0001,
// Rowskip 010, Colskip 011.
E_BitplaneMode ReadImode(VC1BitReader& r) {
  if (r.ReadFlag()) return r.ReadFlag() ? Imode_Norm6 : Imode_Norm2;
  if (r.ReadFlag()) return r.ReadFlag() ? Imode_Colskip : Imode_Rowskip;
  if (r.ReadFlag()) return Imode_Diff2;
  return r.ReadFlag() ? Imode_Diff6 : Imode_Raw;
}

// One Norm-2 pair: 0, 100, 101 or 11.
void SkipPair(VC1BitReader& r) {
  if (r.ReadFlag() && !r.ReadFlag()) r.ReadFlag();
}

bool SkipTile(VC1BitReader& r) {
  uint32_t bits = 0;
  for (int length = 1; length <= kNorm6MaxLength; ++length) {
    bits = bits << 1 | r.ReadBits(1);
    if (kNorm6Lengths.length[bits << (kNorm6MaxLength - length)] == length) return true;
  }
  return false;
}

// Each of `rows` rows: a bit, then the row's `columns` bits when it is 1.
void SkipRows(VC1BitReader& r, uint32_t columns, uint32_t rows) {
  for (uint32_t y = 0; y < rows && !r.Overrun(); ++y) {
    if (r.ReadFlag()) r.SkipBits(columns);
  }
}

bool SkipTiles(VC1BitReader& r, uint64_t tiles) {
  for (uint64_t i = 0; i < tiles; ++i) {
    if (!SkipTile(r)) return false;
    if (r.Overrun()) break;
  }
  return true;
}

}  // namespace

int32_t SkipBitplane(VC1BitReader& r, uint32_t widthMb, uint32_t heightMb) {
  r.ReadFlag();  // INVERT
  const E_BitplaneMode mode = ReadImode(r);
  const uint64_t count = uint64_t{widthMb} * heightMb;
  switch (mode) {
    case Imode_Raw:
      break;
    case Imode_Norm2:
    case Imode_Diff2:
      // An odd count starts with one bit of its own.
      if (count & 1) r.ReadFlag();
      for (uint64_t i = 0; i < count / 2 && !r.Overrun(); ++i) SkipPair(r);
      break;
    case Imode_Norm6:
    case Imode_Diff6:
      if (heightMb % 3 == 0 && widthMb % 3 != 0) {
        // 2 wide × 3 high tiles; an odd width leaves the first column.
        if (!SkipTiles(r, uint64_t{widthMb / 2} * (heightMb / 3))) return -1;
        if (widthMb & 1) SkipRows(r, heightMb, 1);
      } else {
        // 3 wide × 2 high tiles; the first width % 3 columns and, for an
        // odd height, the first row are coded as by Colskip and Rowskip.
        if (!SkipTiles(r, uint64_t{widthMb / 3} * (heightMb / 2))) return -1;
        SkipRows(r, heightMb, widthMb % 3);
        if (heightMb & 1) SkipRows(r, widthMb - widthMb % 3, 1);
      }
      break;
    case Imode_Rowskip:
      SkipRows(r, widthMb, heightMb);
      break;
    case Imode_Colskip:
      SkipRows(r, heightMb, widthMb);
      break;
  }
  return mode;
}

}  // namespace SPL_VC1
