/*
 * Turns the format block of a media type into start-code units, picture size, chroma format and
 * NAL length size. ReadStreamHeaders finds the header bytes in one of four block layouts, brings
 * them to start-code form, and only then scans them for chroma and, if the type gives no size, for
 * dimensions. The SPS path strips emulation prevention bytes and reads the fields in order through
 * a bit reader. LengthPrefixedToStartCodes does the same rewriting for a caller that knows its
 * length size. No state is kept between calls.
 */
#include "outside/common/stream_headers.h"

#include <cstring>

#include "platform/dshow/guids.h"

namespace outside {
namespace {

// MPEG-1 video info: a VIDEOINFOHEADER, then the start time code and the
// sequence header's length and bytes.
constexpr GUID kFormatMpegVideo = MakeGuid("{05589F82-C356-11CE-BF01-00AA0055595A}");
constexpr size_t kMpeg1HeaderAt = sizeof(VIDEOINFOHEADER) + 8;

constexpr int kLargestSide = 16384;

bool StartsWithStartCode(std::span<const uint8_t> b) {
  return (b.size() >= 3 && b[0] == 0 && b[1] == 0 && b[2] == 1) ||
         (b.size() >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 1);
}

// Appends without clearing, so successive units build up one stream.
void AppendUnit(std::vector<uint8_t>* out, std::span<const uint8_t> unit) {
  out->insert(out->end(), {0, 0, 0, 1});
  out->insert(out->end(), unit.begin(), unit.end());
}

// Parameter sets each led by a 16-bit length, as MPEG2VIDEOINFO carries
// them for 'AVC1'.
bool ShortLengthUnitsToStartCodes(std::span<const uint8_t> in, std::vector<uint8_t>* out) {
  size_t at = 0;
  while (at + 2 <= in.size()) {
    const size_t n = (size_t(in[at]) << 8) | in[at + 1];
    at += 2;
    if (n == 0) continue;
    // Compared with what is left, not as at + n, so the sum cannot overflow. For example 00 02 68
    // CE becomes 00 00 00 01 68 CE.
    if (n > in.size() - at) return false;
    AppendUnit(out, in.subspan(at, n));
    at += n;
  }
  // A single leftover byte cannot hold a length and makes the whole block invalid.
  return at == in.size();
}

// Exp-Golomb reading over an SPS with its emulation prevention removed.
class BitReader {
 public:
  explicit BitReader(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  uint32_t Bits(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 1) | Bit();
    return v;
  }
  // Counts leading zeros, then reads that many more bits: 00101 has two zeros, so the result is 3
  // + 1 = 4. The limit of 32 ends the loop on endless zeros past the data and keeps the shift in
  // range.
  uint32_t Ue() {
    int zeros = 0;
    while (Bit() == 0 && zeros < 32) ++zeros;
    return zeros >= 32 ? 0 : ((1u << zeros) - 1) + Bits(zeros);
  }
  // Odd codes are positive and even ones negative or zero: 1, 2, 3, 4 give 1, -1, 2, -2.
  int32_t Se() {
    const uint32_t v = Ue();
    return v & 1 ? int32_t((v + 1) / 2) : -int32_t(v / 2);
  }
  bool Overrun() const { return pos_ > bytes_.size() * 8; }

 private:
  // Past the end it yields zeros but still advances, so a parser can read on and ask Overrun once
  // at the end.
  uint32_t Bit() {
    const size_t at = pos_++;
    return at / 8 < bytes_.size() ? (bytes_[at / 8] >> (7 - at % 8)) & 1 : 0;
  }
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
};

struct SpsFacts {
  int chromaFormat = 1;
  int width = 0, height = 0;  // cropped; 0 when the SPS could not be read
};

void SkipScalingList(BitReader& r, int size) {
  int last = 8, next = 8;
  for (int j = 0; j < size; ++j) {
    // Once next is 0 no more deltas are coded, so the values must be followed to know how many
    // bits to skip. A first delta of -8 gives (8 - 8 + 256) % 256 = 0, and the rest of the list
    // takes no bits.
    if (next != 0) next = (last + r.Se() + 256) % 256;
    last = next == 0 ? last : next;
  }
}

// Expects the bytes after the NAL header byte. Fields have no fixed positions, so even unused ones
// must be read in order. Failure returns default facts: size 0, chroma format 1.
SpsFacts ReadSps(std::span<const uint8_t> payload) {
  std::vector<uint8_t> rbsp;
  for (size_t i = 0; i < payload.size() && rbsp.size() < 4096; ++i) {
    // In 00 00 03 the 03 is only an escape; left in, it would shift each later field by eight
    // bits.
    if (i >= 2 && payload[i] == 3 && payload[i - 1] == 0 && payload[i - 2] == 0) continue;
    rbsp.push_back(payload[i]);
  }
  SpsFacts facts;
  BitReader r(std::move(rbsp));
  const uint32_t profile = r.Bits(8);
  r.Bits(16);  // constraint flags, level
  r.Ue();      // seq_parameter_set_id
  bool separatePlanes = false;
  // Only these profiles code a chroma format and scaling lists; for others the default of 4:2:0
  // stands.
  switch (profile) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86: case 118: case 128: case 138: case 139:
    case 134: case 135: {
      const uint32_t chroma = r.Ue();
      if (chroma > 3) return {};
      facts.chromaFormat = int(chroma);
      if (chroma == 3) separatePlanes = r.Bits(1);
      r.Ue();
      r.Ue();       // bit depths
      r.Bits(1);    // qpprime_y_zero_transform_bypass_flag
      if (r.Bits(1))  // seq_scaling_matrix_present_flag
        for (int i = 0; i < (chroma == 3 ? 12 : 8); ++i)
          if (r.Bits(1)) SkipScalingList(r, i < 6 ? 16 : 64);
      break;
    }
    default: break;
  }
  r.Ue();  // log2_max_frame_num_minus4
  const uint32_t pocType = r.Ue();
  if (pocType == 0) {
    r.Ue();
  } else if (pocType == 1) {
    r.Bits(1);
    r.Se();
    r.Se();
    const uint32_t cycle = r.Ue();
    // Bounds the loop below when the count comes from damaged data.
    if (cycle > 255) return {};
    for (uint32_t i = 0; i < cycle; ++i) r.Se();
  }
  r.Ue();     // max_num_ref_frames
  r.Bits(1);  // gaps_in_frame_num_value_allowed_flag
  const uint32_t widthMbs = r.Ue() + 1, heightUnits = r.Ue() + 1;
  const uint32_t frameMbsOnly = r.Bits(1);
  if (!frameMbsOnly) r.Bits(1);
  r.Bits(1);  // direct_8x8_inference_flag
  uint32_t crop[4] = {0, 0, 0, 0};
  if (r.Bits(1))
    for (uint32_t& c : crop) c = r.Ue();
  if (r.Overrun() || widthMbs > 1024 || heightUnits > 1024) return {};
  const bool mono = facts.chromaFormat == 0 || separatePlanes;
  const uint32_t unitX = mono || facts.chromaFormat == 3 ? 1 : 2;
  // Crop counts are in chroma-sized steps, doubled vertically when frames may be coded as fields.
  // With 4:2:0, 68 units of frame-only coding and a bottom crop of 4 give 1088 - 2 * 4 = 1080;
  // with field coding, 34 units and a crop of 2 give 1088 - 4 * 2 = 1080.
  const uint32_t unitY = (mono || facts.chromaFormat != 1 ? 1 : 2) * (2 - frameMbsOnly);
  const int64_t width = int64_t(widthMbs) * 16 - int64_t(unitX) * (crop[0] + crop[1]);
  const int64_t height = int64_t(2 - frameMbsOnly) * heightUnits * 16 - int64_t(unitY) * (crop[2] + crop[3]);
  if (width > 0 && height > 0) {
    facts.width = int(width);
    facts.height = int(height);
  }
  if (facts.chromaFormat == 0) facts.chromaFormat = 1;  // monochrome goes out as 4:2:0
  return facts;
}

// The picture size an MPEG-1/2 sequence header codes (12 bits each).
void SequenceHeaderSize(std::span<const uint8_t> units, int* width, int* height) {
  // The bytes 2D 02 40 after the start code give 0x2D0 = 720 by 0x240 = 576. With no sequence
  // header the outputs keep their values.
  for (size_t i = 0; i + 6 < units.size(); ++i) {
    if (units[i] == 0 && units[i + 1] == 0 && units[i + 2] == 1 && units[i + 3] == 0xB3) {
      *width = (units[i + 4] << 4) | (units[i + 5] >> 4);
      *height = ((units[i + 5] & 0x0F) << 8) | units[i + 6];
      return;
    }
  }
}

// The first SPS among start-code units.
SpsFacts FirstSps(std::span<const uint8_t> units) {
  for (size_t i = 0; i + 4 < units.size(); ++i) {
    if (units[i] != 0 || units[i + 1] != 0 || units[i + 2] != 1 || (units[i + 3] & 0x1F) != 7) continue;
    size_t end = i + 4;
    while (end + 2 < units.size() && !(units[end] == 0 && units[end + 1] == 0 && units[end + 2] <= 1)) ++end;
    // The loop stops two bytes short when no start code or zero run follows, so the last unit is
    // extended to the end.
    if (end + 2 >= units.size()) end = units.size();
    return ReadSps(units.subspan(i + 4, end - (i + 4)));
  }
  return {};
}

}  // namespace

int ChromaFormatOf(std::span<const uint8_t> units, bool h264) {
  for (size_t i = 0; i + 4 < units.size(); ++i) {
    if (units[i] != 0 || units[i + 1] != 0 || units[i + 2] != 1) continue;
    const uint8_t code = units[i + 3];
    if (h264 && (code & 0x1F) == 7) return FirstSps(units.subspan(i)).chromaFormat;
    // An MPEG-2 sequence extension: identifier 1, chroma_format 2 bits on.
    if (!h264 && code == 0xB5 && i + 6 < units.size() && (units[i + 4] >> 4) == 1) {
      // The byte 8A holds 01 in these two bits, which is 4:2:0. A value of 0 falls back to 1.
      const int chroma = (units[i + 5] >> 1) & 3;
      return chroma >= 1 ? chroma : 1;
    }
  }
  return 1;
}

bool LengthPrefixedToStartCodes(std::span<const uint8_t> in, int lengthSize, std::vector<uint8_t>* out) {
  // On failure the units converted before the bad length remain in `out`.
  out->clear();
  if (lengthSize < 1 || lengthSize > 4) return false;
  size_t at = 0;
  while (at < in.size()) {
    if (in.size() - at < size_t(lengthSize)) return false;
    size_t n = 0;
    for (int i = 0; i < lengthSize; ++i) n = (n << 8) | in[at + size_t(i)];
    at += size_t(lengthSize);
    if (n > in.size() - at) return false;
    if (n) AppendUnit(out, in.subspan(at, n));
    at += n;
  }
  return true;
}

bool ReadStreamHeaders(const CMediaType& type, bool h264, StreamHeaders* out) {
  *out = {};
  const uint8_t* block = type.pbFormat;
  const size_t size = type.pbFormat ? type.cbFormat : 0;
  const BITMAPINFOHEADER* bitmap = nullptr;
  std::span<const uint8_t> headers;
  DWORD flags = 0;
  // Measured to the start of the trailing header array, so a block with no sequence header bytes
  // still passes.
  if (type.formattype == FORMAT_MPEG2Video && size >= offsetof(MPEG2VIDEOINFO, dwSequenceHeader)) {
    const auto* info = reinterpret_cast<const MPEG2VIDEOINFO*>(block);
    const size_t at = offsetof(MPEG2VIDEOINFO, dwSequenceHeader);
    if (info->cbSequenceHeader > size - at) return false;
    headers = {block + at, info->cbSequenceHeader};
    bitmap = &info->hdr.bmiHeader;
    out->frameDuration = info->hdr.AvgTimePerFrame;
    flags = info->dwFlags;
  } else if (type.formattype == FORMAT_VideoInfo2 && size >= sizeof(VIDEOINFOHEADER2)) {
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER2*>(block);
    headers = {block + sizeof(VIDEOINFOHEADER2), size - sizeof(VIDEOINFOHEADER2)};
    bitmap = &info->bmiHeader;
    out->frameDuration = info->AvgTimePerFrame;
  } else if (type.formattype == kFormatMpegVideo && size >= kMpeg1HeaderAt) {
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(block);
    uint32_t length = 0;
    std::memcpy(&length, block + sizeof(VIDEOINFOHEADER) + 4, 4);
    if (length > size - kMpeg1HeaderAt) return false;
    headers = {block + kMpeg1HeaderAt, length};
    bitmap = &info->bmiHeader;
    out->frameDuration = info->AvgTimePerFrame;
  } else if (type.formattype == FORMAT_VideoInfo && size >= sizeof(VIDEOINFOHEADER)) {
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(block);
    headers = {block + sizeof(VIDEOINFOHEADER), size - sizeof(VIDEOINFOHEADER)};
    bitmap = &info->bmiHeader;
    out->frameDuration = info->AvgTimePerFrame;
  } else {
    return false;
  }
  out->width = bitmap->biWidth;
  // A negative height marks a top-down bitmap; only its magnitude matters here.
  out->height = bitmap->biHeight < 0 ? -bitmap->biHeight : bitmap->biHeight;
  if (out->width < 0 || out->height < 0 || out->width > kLargestSide || out->height > kLargestSide) return false;

  if (headers.empty() || StartsWithStartCode(headers)) {
    out->units.assign(headers.begin(), headers.end());
  } else if (h264) {
    // Parameter sets with lengths: the samples carry NAL lengths too.
    if (!ShortLengthUnitsToStartCodes(headers, &out->units)) return false;
    // The parameter sets have 16-bit lengths whatever this says; dwFlags gives the length size in
    // the samples. Layouts without that field leave flags at 0 and get 4.
    out->nalLengthSize = flags >= 1 && flags <= 4 ? int(flags) : 4;
  } else {
    return false;
  }
  out->chromaFormat = ChromaFormatOf(out->units, h264);
  // A type without a size takes it from the headers (an H.264 SPS gives
  // the cropped size the pictures will have).
  if (out->width == 0 || out->height == 0) {
    if (h264) {
      const SpsFacts sps = FirstSps(out->units);
      out->width = sps.width;
      out->height = sps.height;
    } else {
      SequenceHeaderSize(out->units, &out->width, &out->height);
    }
  }
  // Checked again because the size may now come from the headers: a field-coded SPS can reach 2 *
  // 1024 * 16 = 32768 lines within the limits of ReadSps.
  if (out->width > kLargestSide || out->height > kLargestSide) return false;
  return out->width > 0 && out->height > 0;
}

}  // namespace outside
