#pragma once
// Bitplanes coded in a picture header (SMPTE 421M 8.7): one bit per
// macroblock, coded raw (at macroblock level, so no bits here), in pairs
// (Norm-2, Diff-2), in 2×3 or 3×2 tiles (Norm-6, Diff-6) or by rows and
// columns (Rowskip, Colskip). A header parse passes over them.

#include <cstdint>

#include "spl/vc1/vc1_bit_reader.h"

namespace SPL_VC1 {

// IMODE values, in the order of the IMODE table.
enum E_BitplaneMode : uint8_t {
  Imode_Raw = 0,
  Imode_Norm2 = 1,
  Imode_Diff2 = 2,
  Imode_Norm6 = 3,
  Imode_Diff6 = 4,
  Imode_Rowskip = 5,
  Imode_Colskip = 6,
};

// The variable-length code of each 6-bit tile value of Norm-6 and Diff-6
// (SMPTE 421M Table 81): its bits, right-aligned, and its length.
struct Norm6Code {
  uint16_t bits;
  uint8_t length;
};
inline constexpr Norm6Code kNorm6Codes[64] = {
    {0x001, 1},  {0x002, 4},  {0x003, 4},  {0x000, 8},  {0x004, 4},  {0x001, 8},  {0x002, 8},  {0x047, 10},
    {0x005, 4},  {0x003, 8},  {0x004, 8},  {0x04B, 10}, {0x005, 8},  {0x04D, 10}, {0x04E, 10}, {0x30E, 13},
    {0x006, 4},  {0x006, 8},  {0x007, 8},  {0x053, 10}, {0x008, 8},  {0x055, 10}, {0x056, 10}, {0x30D, 13},
    {0x009, 8},  {0x059, 10}, {0x05A, 10}, {0x30C, 13}, {0x05C, 10}, {0x30B, 13}, {0x30A, 13}, {0x037, 9},
    {0x007, 4},  {0x00A, 8},  {0x00B, 8},  {0x043, 10}, {0x00C, 8},  {0x045, 10}, {0x046, 10}, {0x309, 13},
    {0x00D, 8},  {0x049, 10}, {0x04A, 10}, {0x308, 13}, {0x04C, 10}, {0x307, 13}, {0x306, 13}, {0x036, 9},
    {0x00E, 8},  {0x051, 10}, {0x052, 10}, {0x305, 13}, {0x054, 10}, {0x304, 13}, {0x303, 13}, {0x035, 9},
    {0x058, 10}, {0x302, 13}, {0x301, 13}, {0x034, 9},  {0x300, 13}, {0x033, 9},  {0x032, 9},  {0x007, 6},
};

// Reads the INVERT bit, the IMODE code and the coded bits of a bitplane of
// widthMb × heightMb macroblocks. Returns the mode, or -1 for a tile code
// that the Norm-6 table does not have.
int32_t SkipBitplane(VC1BitReader& r, uint32_t widthMb, uint32_t heightMb);

}  // namespace SPL_VC1
