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
// By the first twelve bits, every code wholly inside them, read in one go:
// a run of coefficient codes, possibly ended by end_of_block, or one
// escape, end_of_block or invalid code. Codes of more than twelve bits
// (seven leading zeros) are looked up in DctVlc::longChains by the ten bits
// after the first six.
enum class DctChainKind : uint8_t {
  kCoefficients,  // one or more coefficients; more codes follow
  kEnd,           // end_of_block, after none or some coefficients
  kEscape,
  kLong,          // seven leading zeros: the code is in `longChains`
  kInvalid,
};
// Two bytes, so that the tables stay small enough to stay cached between
// pictures: kind << 5 | length, and the advance. kCoefficients is 0, so a
// run of coefficients' first byte is its length itself.
struct DctChainEntry {
  uint8_t kindAndLength;
  uint8_t advance;  // the scan positions its coefficients take: run + 1 each
  static constexpr DctChainEntry Of(DctChainKind kind, int length, int advance) {
    return {static_cast<uint8_t>(static_cast<int>(kind) << 5 | length), static_cast<uint8_t>(advance)};
  }
  DctChainKind Kind() const { return static_cast<DctChainKind>(kindAndLength >> 5); }
  int Length() const { return kindAndLength & 31; }  // the bits of every code of the chain
};
struct DctVlc {
  DctEntry top[1024];
  DctEntry low[1024];
  DctChainEntry chains[4096];
  DctChainEntry nonIntraChains[4096];  // the same from a non-intra block's first coefficient on
  DctChainEntry longChains[1024];      // one coefficient of thirteen bits or more, or kInvalid
};
// Table zero (every block) and table one (intra blocks with intra_vlc_format).
const DctVlc& DctTableZero();
const DctVlc& DctTableOne();

}  // namespace ostrevin
