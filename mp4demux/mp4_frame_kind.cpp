/*
 * Finds the coding type of a compressed video sample by reading as little of it as possible.
 * DetermineFrameKind picks a reader by the track's format code, and that reader pulls bytes
 * through the fetch callback until a header settles the kind. A failed fetch or a header that does
 * not parse ends the search with the result as it stands, normally FrameKind_Unknown. The readers
 * keep no state between samples.
 */
#include "mp4demux/mp4_frame_kind.h"

#include <algorithm>
#include <vector>

#include "mp4demux/boxes/mp4_four_cc.h"
#include "mp4demux/mp4_h263_entries.h"
#include "mp4demux/mp4_visual_entries.h"
#include "spl/h263/h263_hdr_picture.h"
#include "spl/h264/h264_bitstream_reader.h"
#include "spl/mpeg4/mpeg4_hdr_gov.h"
#include "spl/mpeg4/mpeg4_hdr_ud.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_plane.h"
#include "spl/mpeg4/mpeg4_hdr_vis_obj_seq_start.h"
#include "spl/mpeg4/mpeg4_hdr_vis_obj_start.h"

namespace mp4demux {
namespace {

// first_mb_in_slice and slice_type are two Exp-Golomb codes right after the
// NAL header: a few bytes even with emulation-prevention bytes among them.
constexpr uint32_t kSliceHeaderBytes = 32;
// VOL headers and user data in front of a VOP are short; a longer prefix
// is read only when this one does not settle the kind.
constexpr uint32_t kVideoPrefixBytes = 1024;
constexpr uint32_t kPictureHeaderBytes = 64;

// Indexed by slice_type. Values 5 to 9 repeat 0 to 4; SP slices (3) count as P and SI slices (4)
// as I.
constexpr int32_t kSliceKinds[10] = {FrameKind_P, FrameKind_B, FrameKind_I, FrameKind_P, FrameKind_I,
                                     FrameKind_P, FrameKind_B, FrameKind_I, FrameKind_P, FrameKind_I};

// Walks the length-prefixed NAL units and stops at the first slice whose type is valid, so
// parameter sets and SEI in front cost only their length field and a few bytes.
MP4FrameKindResult AvcKind(int32_t lengthSize, uint32_t size, const MP4SampleFetch& fetch) {
  MP4FrameKindResult result;
  const auto L = static_cast<uint32_t>(lengthSize);
  // 64 bits wide, so that adding a length read from the file cannot wrap past the size checks.
  uint64_t position = 0;
  while (position + L <= size) {
    uint8_t field[4];
    if (!fetch(static_cast<uint32_t>(position), L, field)) return result;
    uint32_t length = 0;
    // Big-endian: the field 00 00 01 2C gives a length of 300.
    for (uint32_t i = 0; i < L; ++i) length = length << 8 | field[i];
    const uint64_t body = position + L;
    if (body + length > size) break;  // the unit runs past the sample
    // A slice needs a byte after its NAL header. Shorter units are stepped over, and position
    // still grows by at least L, so the loop ends.
    if (length > 1) {
      uint8_t head[kSliceHeaderBytes];
      const uint32_t n = std::min(length, kSliceHeaderBytes);
      if (!fetch(static_cast<uint32_t>(body), n, head)) return result;
      const uint8_t type = head[0] & 0x1F;
      if (type >= 1 && type <= 5) {
        SPL_H264::H264BitstreamReader reader;
        reader.Init(head + 1, static_cast<int32_t>(n - 1));
        reader.ReadUE();  // first_mb_in_slice
        const uint32_t sliceType = reader.ReadUE();
        // A larger value is no slice type; the walk goes on to the next unit.
        if (sliceType <= 9) {
          result.kind = kSliceKinds[sliceType];
          result.rawType = static_cast<uint8_t>(sliceType);
          return result;
        }
      }
    }
    position = body + length;
  }
  return result;
}

// Offers each unit to the headers that may come before a VOP; the first
// unit none of them takes decides. Undecided when the buffer holds no start
// code or ends inside the headers.
bool Mpeg4KindIn(const uint8_t* data, uint32_t size, MP4FrameKindResult* result) {
  std::vector<uint32_t> starts;
  // The bound leaves room for the byte after the prefix, which tells the unit's type.
  for (uint32_t i = 0; i + 3 < size; ++i)
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) starts.push_back(i);
  for (size_t u = 0; u < starts.size(); ++u) {
    const uint8_t* unit = data + starts[u];
    const uint32_t length = (u + 1 < starts.size() ? starts[u + 1] : size) - starts[u];
    SPL_MPEG4::MPEG4HdrGOV gov;
    SPL_MPEG4::MPEG4HdrVisObjSeqStart vos;
    SPL_MPEG4::MPEG4HdrVisObjStart vo;
    SPL_MPEG4::MPEG4HdrUD ud;
    if (gov.Parse(unit, length) || vos.Parse(unit, length) || vo.Parse(unit, length) || ud.Parse(unit, length))
      continue;
    SPL_MPEG4::MPEG4HdrVidObjPlane vop;
    const uint8_t codingType = vop.ParseCodingType(unit, length) ? vop.vop_coding_type : 0;
    result->rawType = codingType;
    // Type 3 is an S-VOP: its kind stays unknown, but rawType keeps the 3 so that a caller can
    // tell it apart.
    static constexpr int32_t kVopKinds[4] = {FrameKind_I, FrameKind_P, FrameKind_B, FrameKind_Unknown};
    result->kind = kVopKinds[codingType & 3];
    return true;
  }
  return false;
}

MP4FrameKindResult Mpeg4Kind(uint32_t size, const MP4SampleFetch& fetch) {
  MP4FrameKindResult result;
  std::vector<uint8_t> bytes(std::min(size, kVideoPrefixBytes));
  if (!fetch(0, static_cast<uint32_t>(bytes.size()), bytes.data())) return result;
  // A 700-byte sample is complete in the first read and ends here either way. A 5000-byte one is
  // read whole only when its first 1024 bytes decide nothing.
  if (Mpeg4KindIn(bytes.data(), static_cast<uint32_t>(bytes.size()), &result) || bytes.size() == size) return result;
  try {
    bytes.resize(size);
  } catch (const std::bad_alloc&) {
    // The size comes from the file and may be more than memory can hold; the sample then keeps an
    // unknown kind.
    return result;
  }
  if (fetch(0, size, bytes.data())) Mpeg4KindIn(bytes.data(), size, &result);
  return result;
}

MP4FrameKindResult H263Kind(uint32_t size, const MP4SampleFetch& fetch) {
  MP4FrameKindResult result;
  uint8_t head[kPictureHeaderBytes];
  const uint32_t n = std::min(size, kPictureHeaderBytes);
  if (!fetch(0, n, head)) return result;
  SPL_H263::H263HdrPicture picture;
  if (!picture.Parse(head, n)) return result;
  const bool intra = picture.picture_type == SPL_H263::Picture_I || picture.picture_type == SPL_H263::Picture_EI;
  result.kind = intra ? FrameKind_I : FrameKind_P;
  return result;
}

}  // namespace

int32_t NalLengthSize(uint8_t lengthSizeMinusOne) {
  switch (lengthSizeMinusOne) {
    case 0: return 1;
    case 1: return 2;
    case 3: return 4;
    // In a two-bit field only 2 is left for this case. The result lies between 1 and 4 for any
    // input.
    default: return 3;
  }
}

MP4FrameKindResult DetermineFrameKind(uint32_t format, int32_t nalLengthSize, uint32_t sampleSize,
                                      const MP4SampleFetch& fetch) {
  // An empty sample has no header to fetch.
  if (sampleSize == 0) return {};
  // The clamp keeps the length field within AvcKind's four-byte buffer and above zero.
  if (format == FourCC("avc1") || format == FourCC("h264"))
    return AvcKind(std::clamp(nalLengthSize, 1, 4), sampleSize, fetch);
  if (IsMpeg4VisualEntry(format)) return Mpeg4Kind(sampleSize, fetch);
  if (IsH263Entry(format)) return H263Kind(sampleSize, fetch);
  return {};
}

}  // namespace mp4demux
