/*
 * Parses a sequence header and turns its codes into rates, ratios and a frame period through
 * tables indexed by the code. Parse reads the fields in coded order, refuses a zero marker or an
 * aspect code out of range, then looks past the header for a sequence extension to tell MPEG-2
 * from MPEG-1. That answer goes through SetMpeg2, since the same aspect code means different
 * things in the two.
 */
#include "spl/ves/ves_seq_hdr.h"

#include <iterator>

#include "spl/bitstream_reader.h"
#include "spl/ves/ves_start_code.h"

namespace SPL_VES {

namespace {

constexpr FrameRate kFrameRates[] = {{0, 1},     {24000, 1001}, {24, 1}, {25, 1}, {30000, 1001},
                                     {30, 1},    {50, 1},       {60000, 1001},   {60, 1}};

// The same rates as the standard's table writes them, for display.
constexpr double kFrameRateValues[] = {0, 23.976, 24, 25, 29.97, 30, 50, 59.94, 60};

constexpr double kPelAspectRatios[] = {0,      1.0,    0.6735, 0.7031, 0.7615, 0.8055, 0.8437, 0.8935,
                                       0.9157, 0.9815, 1.0255, 1.0695, 1.095,  1.1575, 1.2015};

// Codes 5 to 14 pass Parse but have no entry, so DisplayAspectRatioOf gives 0 for them.
constexpr double kDisplayAspectRatios[] = {0, 1.0, 4.0 / 3.0, 16.0 / 9.0, 2.21};

enum class Follows { Extension, Other, Unknown };

// Whether a sequence extension start code follows the header (after any
// zero stuffing), read at the reader's position rounded up to a byte.
Follows SequenceExtensionFollows(SPL::BitstreamReader& r) {
  r.ByteAlign();
  if (r.Overrun()) return Follows::Unknown;
  const uint8_t* p = r.GetData() + r.GetBitPosition() / 8;
  const uint8_t* end = r.GetData() + r.GetSize();
  const uint8_t* q = p;
  while (q < end && *q == 0) ++q;
  if (q == end) return Follows::Unknown;
  // A start code needs at least two zeros before the 01; further zeros are stuffing.
  if (*q != 1 || q - p < 2) return Follows::Other;
  // The 01, the code byte and the identifier byte must all be present to decide.
  if (end - q < 3) return Follows::Unknown;
  return q[1] == kExtensionStartCode && (q[2] >> 4) == kSequenceExtensionId ? Follows::Extension : Follows::Other;
}

}  // namespace

void ReadMatrix(SPL::BitstreamReader& r, int32_t load, uint8_t (&matrix)[64]) {
  // Without load no bits are read, so the next field follows directly; with it 512 bits are.
  for (uint8_t& entry : matrix) entry = load ? static_cast<uint8_t>(r.ReadBits(8)) : 0;
}

FrameRate FrameRateOf(uint8_t frameRateCode) {
  return frameRateCode < std::size(kFrameRates) ? kFrameRates[frameRateCode] : FrameRate{0, 1};
}

double FrameRateValueOf(uint8_t frameRateCode) {
  return frameRateCode < std::size(kFrameRateValues) ? kFrameRateValues[frameRateCode] : 0;
}

double PelAspectRatioOf(uint8_t code) { return code < std::size(kPelAspectRatios) ? kPelAspectRatios[code] : 0; }

double DisplayAspectRatioOf(uint8_t code) {
  return code < std::size(kDisplayAspectRatios) ? kDisplayAspectRatios[code] : 0;
}

bool VESSeqHdr::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  // Cleared before the first return, so a failed parse does not carry over the previous answer.
  mpeg2Unknown_ = false;
  if (!IsStartCode(data, size, kSequenceHeaderCode)) return false;
  SPL::BitstreamReader r(data + 4, size - 4);
  horizontal_size_value = static_cast<uint16_t>(r.ReadBits(12));
  vertical_size_value = static_cast<uint16_t>(r.ReadBits(12));
  aspect_ratio_information = static_cast<uint8_t>(r.ReadBits(4));
  frame_rate_code = static_cast<uint8_t>(r.ReadBits(4));
  bit_rate_value = r.ReadBits(18);
  marker_bit = static_cast<int32_t>(r.ReadBits(1));
  if (!marker_bit) {
    truncated_ = r.Overrun();
    return false;
  }
  vbv_buffer_size = static_cast<uint16_t>(r.ReadBits(10));
  constrained_parameters_flag = static_cast<int32_t>(r.ReadBits(1));
  load_intra_quantiser_matrix = static_cast<int32_t>(r.ReadBits(1));
  ReadMatrix(r, load_intra_quantiser_matrix, intra_quantiser_matrix);
  load_non_intra_quantiser_matrix = static_cast<int32_t>(r.ReadBits(1));
  const FrameRate rate = FrameRateOf(frame_rate_code);
  frame_rate = FrameRateValueOf(frame_rate_code);
  // Code 4 gives 10,000,000 * 1001 / 30000 = 333666, rounded down; the product passes 32 bits,
  // hence uint64_t. The test keeps a zero numerator out of the division.
  frame_period = rate.numerator ? uint64_t{10'000'000} * rate.denominator / rate.numerator : 0;
  if (r.Overrun()) {
    truncated_ = true;
    return false;
  }
  if (aspect_ratio_information < 1 || aspect_ratio_information > 14) return false;
  ReadMatrix(r, load_non_intra_quantiser_matrix, non_intra_quantiser_matrix);
  const Follows follows = SequenceExtensionFollows(r);
  mpeg2Unknown_ = follows == Follows::Unknown;
  SetMpeg2(follows == Follows::Extension);
  // At most 262143 * 400 = 104857200, which fits in 32 bits.
  bit_rate = bit_rate_value * 400;
  width = horizontal_size_value;
  height = vertical_size_value;
  valid_ = true;
  return true;
}

// Needs aspect_ratio_information already read: code 2 becomes 4/3 for MPEG-2 and 0.6735 for
// MPEG-1. mpeg2Unknown_ stays as it was.
void VESSeqHdr::SetMpeg2(bool mpeg2) {
  is_mpeg2 = mpeg2 ? 1 : 0;
  pel_aspect_ratio = mpeg2 ? DisplayAspectRatioOf(aspect_ratio_information) : PelAspectRatioOf(aspect_ratio_information);
}

}  // namespace SPL_VES
