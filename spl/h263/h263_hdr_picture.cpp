/*
 * Parses one picture header in a single forward pass, then answers questions about duration and
 * size from the stored fields. The fields have no fixed positions: each flag read decides which
 * ones follow, so the order of reads must match the bitstream exactly. Failed fixed-bit tests
 * gather in a local flag, and the end of the data is checked once, after the last read. The two
 * getters fall back to a default duration or a zero size when this header doesn't carry the
 * values.
 */
#include "spl/h263/h263_hdr_picture.h"

#include "spl/bitstream_reader.h"

namespace SPL_H263 {

namespace {

using SPL::BitstreamReader;

template <class T>
T Read(BitstreamReader& r, uint32_t bits) {
  return static_cast<T>(r.ReadBits(bits));
}

}  // namespace

// With conversion code 1 and divisor 60 this gives 10,000,000 * 1001 * 60 / 1,800,000 = 333,666,
// the same as the default. The product needs 64 bits, and the division comes last so that only the
// final result is rounded down.
int64_t H263HdrPicture::GetFrameDuration() const {
  if (!valid_ || source_format != Format_Extended || ufep != 1 || !custom_pcf || clock_divisor == 0)
    return kDefaultFrameDuration;
  // 10^7 / (1,800,000 / (conversion × divisor)), kept exact until the end.
  return int64_t{10'000'000} * (1000 + clock_conversion_code) * clock_divisor / 1'800'000;
}

// Both outputs are zeroed first, so each path that finds no size leaves 0 x 0. For a custom
// format, a width indication of 43 gives (43 + 1) * 4 = 176 and a height indication of 36 gives
// 144.
void H263HdrPicture::GetPictureSize(uint32_t& width, uint32_t& height) const {
  static constexpr uint32_t kSizes[][2] = {{0, 0}, {128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};
  width = height = 0;
  uint8_t format = source_format;
  if (format == Format_Extended) {
    if (ufep != 1) return;
    format = extended_source_format;
    if (format == Format_Custom) {
      width = (uint32_t{picture_width_indication} + 1) * 4;
      height = uint32_t{picture_height_indication} * 4;
      return;
    }
  }
  if (format >= Format_SubQCIF && format <= Format_16CIF) {
    width = kSizes[format][0];
    height = kSizes[format][1];
  }
}

bool H263HdrPicture::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  *this = H263HdrPicture();
  if (!data || size < 3 || !IsPictureStartCode(data)) return false;
  BitstreamReader r(data, size);
  // The start code has already been matched, so reading resumes in the low two bits of the third
  // byte.
  r.SkipBits(22);
  temporal_reference = Read<int32_t>(r, 8);
  const bool marker = r.ReadFlag();
  const bool zero = !r.ReadFlag();
  split_screen_indicator = r.ReadFlag();
  document_camera_indicator = r.ReadFlag();
  full_picture_freeze_release = r.ReadFlag();
  source_format = Read<uint8_t>(r, 3);
  // Format 7 passes here and selects the extended branch below; a failure skips both branches.
  bool ok = marker && zero && source_format != 0 && source_format != Format_Custom;
  if (ok && source_format != Format_Extended) {
    picture_coding_type = r.ReadFlag();
    unrestricted_motion_vector = r.ReadFlag();
    syntax_based_arithmetic_coding = r.ReadFlag();
    advanced_prediction = r.ReadFlag();
    pb_frames = r.ReadFlag();
    picture_type = picture_coding_type ? Picture_P : Picture_I;
    pquant = Read<uint8_t>(r, 5);
    pquant_present = 1;
    cpm = r.ReadFlag();
    if (cpm) psbi = Read<uint8_t>(r, 2);
  } else if (ok) {
    ufep = Read<uint8_t>(r, 3);
    if (ufep == 1) {
      extended_source_format = Read<uint8_t>(r, 3);
      custom_pcf = r.ReadFlag();
      umv_mode = r.ReadFlag();
      sac_mode = r.ReadFlag();
      ap_mode = r.ReadFlag();
      advanced_intra_coding = r.ReadFlag();
      deblocking_filter = r.ReadFlag();
      slice_structured = r.ReadFlag();
      reference_picture_selection = r.ReadFlag();
      independent_segment_decoding = r.ReadFlag();
      alternative_inter_vlc = r.ReadFlag();
      modified_quantization = r.ReadFlag();
      ok = r.ReadBits(4) == 0x8;  // 1000
    }
    mpptype_picture_code = Read<uint8_t>(r, 3);
    reference_picture_resampling = r.ReadFlag();
    reduced_resolution_update = r.ReadFlag();
    rounding_type = r.ReadFlag();
    // Once ok is false these bits stay unread and later fields shift, but the header is already
    // rejected by then.
    ok = ok && r.ReadBits(3) == 0x1;  // 001
    // Codes 0 to 5 map to Picture_I through Picture_EP; 6 and 7 become Picture_Other.
    picture_type = mpptype_picture_code <= 5 ? mpptype_picture_code + 1 : Picture_Other;
    cpm = r.ReadFlag();
    if (cpm) psbi = Read<uint8_t>(r, 2);
    if (ufep == 1) {
      if (extended_source_format == Format_Custom) {
        pixel_aspect_ratio_code = Read<uint8_t>(r, 4);
        picture_width_indication = Read<uint16_t>(r, 9);
        ok = ok && r.ReadFlag();  // a 1 against start code emulation
        picture_height_indication = Read<uint16_t>(r, 9);
        if (pixel_aspect_ratio_code == 15) {
          epar_width = Read<uint8_t>(r, 8);
          epar_height = Read<uint8_t>(r, 8);
        }
      }
      if (custom_pcf) {
        clock_conversion_code = r.ReadFlag();
        clock_divisor = Read<uint8_t>(r, 7);
        ok = ok && clock_divisor != 0;  // a divisor of 0 is forbidden
        etr = Read<uint8_t>(r, 2);
      }
      // UUI: '1' or '01'.
      const bool uui = !umv_mode || r.ReadFlag() || r.ReadFlag();
      if (slice_structured) sss = Read<uint8_t>(r, 2);
      // Scalability layer numbers and the reference picture selection and
      // resampling fields need more than this header to be placed.
      const bool placeable = uui && !reference_picture_selection && !reference_picture_resampling &&
                             (picture_type == Picture_I || picture_type == Picture_P ||
                              picture_type == Picture_ImprovedPB);
      // Without a known position the quantiser is left out: pquant_present stays 0 and the header
      // can still be valid.
      if (placeable) {
        pquant = Read<uint8_t>(r, 5);
        pquant_present = 1;
      }
    }
  }
  // Tested before ok is used, because the zeros read past the end can fail a fixed-bit test and
  // make a header that was merely cut short look malformed.
  if (r.Overrun()) {
    truncated_ = true;
    return false;
  }
  valid_ = ok;
  return valid_;
}

}  // namespace SPL_H263
