/*
 * Reads the fields of a sequence extension and turns its profile and level byte into enum values.
 * Parse resets the object, checks start code and identifier, then reads in coded order. The
 * profile, level and chroma mappings run only after the last overrun test, so a failed parse never
 * reaches them or sets valid_.
 */
#include "spl/ves/ves_seq_ext.h"

#include "spl/bitstream_reader.h"
#include "spl/ves/ves_start_code.h"

namespace SPL_VES {

namespace {

struct ProfileLevel {
  int32_t profile;
  int32_t level;
};

ProfileLevel ProfileLevelOf(uint8_t indication) {
  if (indication & 0x80) {
    // Escape bit: the profiles outside the hierarchy (Table 8-1).
    switch (indication) {
      case 0x82: return {Profile_422, Level_High};
      case 0x85: return {Profile_422, Level_Main};
      case 0x8A: return {Profile_MultiView, Level_High};
      case 0x8B: return {Profile_MultiView, Level_High1440};
      case 0x8D: return {Profile_MultiView, Level_Main};
      case 0x8E: return {Profile_MultiView, Level_Low};
      default: return {Profile_Other, Level_Other};
    }
  }
  // With the top bit clear, bits 4 to 6 pick the profile and the low four bits the level, each
  // staying Other on its own when unlisted. 0x48 gives Main profile at Main level; 0x40 gives Main
  // with Level_Other.
  ProfileLevel result{Profile_Other, Level_Other};
  switch (indication >> 4) {
    case 1: result.profile = Profile_High; break;
    case 2: result.profile = Profile_SpatialScalable; break;
    case 3: result.profile = Profile_SNRScalable; break;
    case 4: result.profile = Profile_Main; break;
    case 5: result.profile = Profile_Simple; break;
  }
  switch (indication & 0x0F) {
    case 4: result.level = Level_High; break;
    case 6: result.level = Level_High1440; break;
    case 8: result.level = Level_Main; break;
    case 10: result.level = Level_Low; break;
  }
  return result;
}

}  // namespace

bool VESSeqExt::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (!IsExtension(data, size, kSequenceExtensionId)) return false;
  SPL::BitstreamReader r(data + 4, size - 4);
  r.SkipBits(4);
  profile_and_level_indication = static_cast<uint8_t>(r.ReadBits(8));
  progressive_sequence = static_cast<int32_t>(r.ReadBits(1));
  chroma_format = static_cast<uint8_t>(r.ReadBits(2));
  horizontal_size_extension = static_cast<uint8_t>(r.ReadBits(2));
  vertical_size_extension = static_cast<uint8_t>(r.ReadBits(2));
  bit_rate_extension = static_cast<uint16_t>(r.ReadBits(12));
  marker_bit = static_cast<int32_t>(r.ReadBits(1));
  if (!marker_bit) {
    // Overrun separates data that ended early from a marker really coded as 0.
    truncated_ = r.Overrun();
    return false;
  }
  vbv_buffer_size_extension = static_cast<int32_t>(r.ReadBits(8));
  low_delay = static_cast<int32_t>(r.ReadBits(1));
  frame_rate_extension_n = static_cast<uint8_t>(r.ReadBits(2));
  frame_rate_extension_d = static_cast<uint8_t>(r.ReadBits(5));
  // With the identifier the fields take 48 bits, so a whole extension needs 10 bytes counting the
  // start code.
  if (r.Overrun()) {
    truncated_ = true;
    return false;
  }
  const ProfileLevel pl = ProfileLevelOf(profile_and_level_indication);
  profile = pl.profile;
  level = pl.level;
  // Codes 1 to 3 equal the E_ChromaKind values and carry over; 0 becomes Chroma_Other.
  chroma_kind = chroma_format >= 1 && chroma_format <= 3 ? int32_t{chroma_format} : int32_t{Chroma_Other};
  valid_ = true;
  return true;
}

}  // namespace SPL_VES
