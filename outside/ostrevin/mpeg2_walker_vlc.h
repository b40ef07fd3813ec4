#pragma once
// The variable-length codes of MPEG-1/MPEG-2 macroblocks as lookup tables
// indexed by the next bits of the stream, built once from the code lists.

#include <cstdint>

namespace ostrevin {

// One slot of a direct table: the value and the code's length (0: no code
// starts with these bits).
struct Mpeg2VlcEntry {
  int16_t value;
  uint8_t length;
};

template <int kBits>
struct Mpeg2Vlc {
  static constexpr int kPeekBits = kBits;
  Mpeg2VlcEntry entries[1 << kBits];
};

// macroblock_address_increment 1..33 and the escape (value 0) in 11 bits;
// MPEG-1 stuffing reads as value -1.
const Mpeg2Vlc<11>& AddressIncrementVlc();
// macroblock_type of I, P, B and D pictures as Mpeg2MbMode flags, by
// picture_coding_type - 1.
const Mpeg2Vlc<6>& MacroblockTypeVlc(int pictureCodingType);
// motion_code -16..16, sign included.
const Mpeg2Vlc<11>& MotionCodeVlc();
// coded_block_pattern_420 0..63.
const Mpeg2Vlc<9>& CodedBlockPatternVlc();
// dct_dc_size_luminance and dct_dc_size_chrominance 0..11.
const Mpeg2Vlc<9>& DcSizeLuminanceVlc();
const Mpeg2Vlc<10>& DcSizeChrominanceVlc();

// DCT coefficient codes: a 16-bit look-ahead splits into codes with at most
// five leading zeros (`top`, by the first ten bits) and the rest (`low`, by
// the ten bits after six zeros). Lengths include the sign bit.
enum class DctCode : uint8_t { kInvalid, kCoefficient, kEndOfBlock, kEscape };
struct DctEntry {
  DctCode code;
  uint8_t length;
  uint8_t run;
};
// By the first twelve bits, up to two codes at once when both fit: the bits
// of both, the scan positions they advance, and whether the second was the
// end of block. Codes with six leading zeros take DctVlc::low.
struct DctPairEntry {
  DctCode code;
  uint8_t length;
  uint8_t advance;  // run + 1 of each coefficient
  bool endOfBlock;  // a coefficient, then end_of_block
};
struct DctVlc {
  DctEntry top[1024];
  DctEntry low[1024];
  DctPairEntry pairs[4096];
  const DctEntry& Lookup(uint32_t next16) const { return next16 >= 0x400 ? top[next16 >> 6] : low[next16 & 0x3FF]; }
};
// Table zero (every block) and table one (intra blocks with intra_vlc_format).
const DctVlc& DctTableZero();
const DctVlc& DctTableOne();

}  // namespace ostrevin
