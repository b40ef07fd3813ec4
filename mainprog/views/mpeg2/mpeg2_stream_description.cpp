/*
 * Sums the macroblock bits of the picture copy, then builds the declared properties from the
 * sequence header, widened by the sequence extension when there is one. The sums and the stream
 * type are set first, so they are filled in even when the sequence header is absent and the call
 * fails.
 */
#include "mainprog/views/mpeg2/mpeg2_stream_description.h"

#include <algorithm>
#include <cstdint>

#include "mainprog/views/mpeg2/mpeg2_frame_rates.h"
#include "mainprog/views/names/name_of.h"
#include "mainprog/views/names/syntax_value_names.h"

using namespace mpeg2_records;

// The limit 143 is 8 * 16 + 15, the last value whose upper part is profile 8. Outside the range
// only the profile becomes "incorrect"; the level is still read from the low four bits.
std::string Mpeg2ProfileLevelName(int32_t indication) {
  using namespace syntax_names;
  std::string name(indication >= 0 && indication <= 143 ? Mpeg2ProfileNames[static_cast<size_t>(indication >> 4)]
                                                         : std::string_view("incorrect"));
  return name.append(":").append(Mpeg2LevelNames[static_cast<size_t>(indication & 0xF)]);
}

HRESULT DescribeMpeg2Stream(const Mpeg2PictureCopy& picture, StreamDescription& info) {
  int64_t size = 0, mv = 0;
  const int count = picture.width * picture.height;
  for (int a = 0; a < count; ++a) {
    size += picture.mbs[static_cast<size_t>(a)].size_bits;
    mv += picture.mbs[static_cast<size_t>(a)].mv_bits;
  }
  auto clamp32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  // The shift turns the bit total into whole bytes; the vector total is stored without it.
  info.internalMbSizeSum = clamp32(size >> 3);
  info.internalMvSizeSum = clamp32(mv);
  const Mpeg2PictureInfo& r = picture.info;
  info.videoStreamType = r.mpeg2 ? "MPEG2" : "MPEG1";
  if (!r.sequence_header_present) return E_FAIL;

  const Mpeg2SequenceHeaderRecord& sh = r.sequence_header;
  const Mpeg2SequenceExtensionRecord& se = r.sequence_extension;
  const bool extension = r.sequence_extension_present != 0;
  // The extension's high bits count: sizes above 4095 and rates above
  // 104.8 Mbit/s read right.
  int64_t width = sh.horizontal_size_value, height = sh.vertical_size_value;
  int64_t rate = sh.bit_rate_value;
  if (extension) {
    // The extension supplies two bits above the header's twelve: extension 1 with value 904 gives
    // 4096 + 904 = 5000. The rate likewise gets twelve bits above its eighteen. The masks keep
    // stray bits of one part out of the other.
    width = (int64_t{se.horizontal_size_extension & 3} << 12) | (width & 0xFFF);
    height = (int64_t{se.vertical_size_extension & 3} << 12) | (height & 0xFFF);
    rate = (int64_t{se.bit_rate_extension & 0xFFF} << 18) | (rate & 0x3FFFF);
  }
  info.width = clamp32(width);
  info.height = clamp32(height);
  // The rate counts units of 400 bit/s. From 5368710 units on the product exceeds 32 bits, so it
  // is formed in 64 and clamped.
  info.declaredBitrate = static_cast<int32_t>(std::clamp<int64_t>(rate * 400, INT32_MIN, INT32_MAX));
  info.declaredFrameRate = Mpeg2FrameRate(sh.frame_rate_code);
  info.aspectRatio = NameOf(0, 4, sh.aspect_ratio_information, syntax_names::Mpeg2AspectRatioNames, "unspecified");
  info.interlace = "no";
  if (extension) {
    info.interlace = se.progressive_sequence ? "no" : "yes";
    info.profileLevel = Mpeg2ProfileLevelName(se.profile_and_level_indication);
  } else {
    info.profileLevel = "unspecified";
  }
  return S_OK;
}
