/*
 * Reads a sequence header into fields and derives frame rate and duration from them. The 2-bit
 * profile read first selects one of two unrelated layouts, which share only a few fields. Parse
 * reports success and validity separately: a simple or main profile header returns true but is not
 * valid, so callers must check IsValid before using it as context for entry points or pictures.
 * GetFrameDuration builds on GetFrameRate and falls back to the coded height.
 */
#include "spl/vc1/vc1_hdr_sequence_layer.h"

#include "spl/vc1/vc1_bit_reader.h"
#include "spl/vc1/vc1_start_code.h"

namespace SPL_VC1 {

namespace {

template <class T>
T Read(VC1BitReader& r, uint32_t bits) {
  return static_cast<T>(r.ReadBits(bits));
}

// FRAMERATENR 1 to 7 (frames per 1000 or 1001 seconds) and FRAMERATEDR 1 to 2.
constexpr int64_t kFrameRateNumerators[] = {0, 24000, 25000, 30000, 50000, 60000, 48000, 72000};
// Entry 0 in both tables is a filler that lets the codes index directly; GetFrameRate rejects code
// 0.
constexpr int64_t kFrameRateDenominators[] = {0, 1000, 1001};

}  // namespace

VC1HdrSequenceLayer::FrameRate VC1HdrSequenceLayer::GetFrameRate() const {
  if (valid_ && display_ext && framerate_flag) {
    // An explicit rate counts frames per 32 seconds: framerate_exp 959 gives 960 / 32, or 30
    // frames per second.
    if (framerateind) return {int64_t{framerate_exp} + 1, 32};
    if (frameratenr >= 1 && frameratenr <= 7 && frameratedr >= 1 && frameratedr <= 2)
      return {kFrameRateNumerators[frameratenr], kFrameRateDenominators[frameratedr]};
  }
  return {0, 0};
}

int64_t VC1HdrSequenceLayer::GetFrameDuration() const {
  const FrameRate rate = GetFrameRate();
  // The zero rate is excluded before dividing. Multiplying first keeps precision: 30000 frames in
  // 1001 seconds give 333,666 units, with the fraction dropped.
  if (rate.frames > 0) return int64_t{10'000'000} * rate.seconds / rate.frames;
  const uint32_t height = GetMaxHeight();
  return height == 576 || height == 288 ? 400'000 : 333'666;
}

bool VC1HdrSequenceLayer::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  *this = VC1HdrSequenceLayer();
  if (!IsStartCode(data, size, kSequenceStartCode)) return false;
  VC1BitReader r(data + 4, size - 4);
  profile = Read<uint8_t>(r, 2);
  bool advanced = false;
  if (profile == Profile_Advanced) {
    level = Read<uint8_t>(r, 3);
    chroma_format = Read<uint8_t>(r, 2);
    frmrtq_postproc = Read<uint8_t>(r, 3);
    bitrtq_postproc = Read<uint8_t>(r, 5);
    postprocflag = r.ReadFlag();
    max_coded_width = Read<uint16_t>(r, 12);
    max_coded_height = Read<uint16_t>(r, 12);
    pulldown = r.ReadFlag();
    interlace = r.ReadFlag();
    tfcntrflag = r.ReadFlag();
    finterpflag = r.ReadFlag();
    r.SkipBits(1);  // reserved
    psf = r.ReadFlag();
    display_ext = r.ReadFlag();
    if (display_ext) {
      disp_horiz_size = Read<uint16_t>(r, 14);
      disp_vert_size = Read<uint16_t>(r, 14);
      aspect_ratio_flag = r.ReadFlag();
      if (aspect_ratio_flag) {
        aspect_ratio = Read<uint8_t>(r, 4);
        if (aspect_ratio == 15) {
          aspect_horiz_size = Read<uint8_t>(r, 8);
          aspect_vert_size = Read<uint8_t>(r, 8);
        }
      }
      framerate_flag = r.ReadFlag();
      if (framerate_flag) {
        framerateind = r.ReadFlag();
        if (!framerateind) {
          frameratenr = Read<uint8_t>(r, 8);
          frameratedr = Read<uint8_t>(r, 4);
        } else {
          framerate_exp = Read<uint16_t>(r, 16);
        }
      }
      color_format_flag = r.ReadFlag();
      if (color_format_flag) {
        color_prim = Read<uint8_t>(r, 8);
        transfer_char = Read<uint8_t>(r, 8);
        matrix_coef = Read<uint8_t>(r, 8);
      }
    }
    hrd_param_flag = r.ReadFlag();
    if (hrd_param_flag) {
      hrd_num_leaky_buckets = Read<uint8_t>(r, 5);
      bit_rate_exponent = Read<uint8_t>(r, 4);
      buffer_size_exponent = Read<uint8_t>(r, 4);
      // Five bits limit the count to 31, within the 32-entry arrays. Entry points use the same
      // count for their fullness values.
      for (uint32_t i = 0; i < hrd_num_leaky_buckets; ++i) {
        hrd_rate[i] = Read<uint16_t>(r, 16);
        hrd_buffer[i] = Read<uint16_t>(r, 16);
      }
    }
    advanced = true;
  } else if (profile == Profile_Simple || profile == Profile_Main) {
    res_sm = Read<uint8_t>(r, 2);
    frmrtq_postproc = Read<uint8_t>(r, 3);
    bitrtq_postproc = Read<uint8_t>(r, 5);
    loopfilter = r.ReadFlag();
    res_x8 = r.ReadFlag();
    multires = r.ReadFlag();
    res_fasttx = r.ReadFlag();
    fastuvmc = r.ReadFlag();
    extended_mv = r.ReadFlag();
    dquant = Read<uint8_t>(r, 2);
    vstransform = r.ReadFlag();
    res_transtab = r.ReadFlag();
    overlap = r.ReadFlag();
    syncmarker = r.ReadFlag();
    rangered = r.ReadFlag();
    maxbframes = Read<uint8_t>(r, 3);
    quantizer = Read<uint8_t>(r, 2);
    finterpflag = r.ReadFlag();
    res_rtm_flag = r.ReadFlag();
  } else {
    return false;
  }
  // One test covers both layouts; until it passes, the fields may hold values from a header that
  // was cut short.
  if (r.Overrun()) {
    truncated_ = true;
    return false;
  }
  // An advanced header with level 5 to 7 or another chroma format is not valid, and then Parse
  // returns false too.
  valid_ = advanced && level <= 4 && chroma_format == 1;
  // Simple and main profile headers are announced without being valid.
  return valid_ || !advanced;
}

}  // namespace SPL_VC1
