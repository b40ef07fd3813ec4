/*
 * Decides whether a proposed input type is compressed video the decoder takes, and pulls the codec
 * configuration out of its format block. A type must first pass on major type, format type and
 * block size; then its subtype FOURCC decides, with the bitmap compression code as fallback.
 * DecoderConfiguration repeats that check before it computes pointers into the block, so its reads
 * rest on the size test made here. The functions keep no state.
 */
#include "mpeg4dec/filter/input_media_types.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "platform/dshow/errors.h"
#include "platform/dshow/guids.h"
#include "platform/dshow/mediatype.h"
#include "mpeg4dec/filter/video_info_bitmap.h"

namespace mpeg4dec {
namespace {

// FOURCC subtypes taken whatever the bitmap header says, in test order.
constexpr std::array<std::string_view, 12> kSubtypes = {"dx50", "DX50", "divx", "DIVX", "xvid", "XVID",
                                                        "MP4V", "mp4v", "mp4s", "MP4S", "H263", "h263"};
// Bitmap compression codes taken when the subtype is none of the above.
constexpr std::array<std::string_view, 10> kCompressions = {"DX50", "3IV2", "H263", "I263", "S263",
                                                            "h263", "s263", "EM4S", "DIVX", "mp4v"};
constexpr std::array<std::string_view, 5> kH263Codes = {"H263", "I263", "S263", "h263", "s263"};

template <size_t N>
bool Listed(const std::array<std::string_view, N>& list, uint32_t fourcc) {
  return std::any_of(list.begin(), list.end(), [&](std::string_view s) { return MakeFourcc(s) == fourcc; });
}

bool IsListedSubtype(const GUID& subtype) {
  // IsFourcc is tested first because a GUID outside the FOURCC family could still begin with a
  // listed code.
  const FOURCCMap map(subtype);
  return map.IsFourcc() && Listed(kSubtypes, map.GetFOURCC());
}

// The format block is large enough for its structure and what it announces.
HRESULT CheckFormatBlock(const AM_MEDIA_TYPE& mt) {
  if (mt.formattype == FORMAT_MPEG2Video) {
    if (mt.pbFormat == nullptr) return E_POINTER;
    return Mpeg2VideoInfo(mt) != nullptr ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
  }
  return VideoInfoBitmap(mt) != nullptr ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

}  // namespace

HRESULT CheckInputMediaType(const AM_MEDIA_TYPE& mt) {
  if (mt.majortype != MEDIATYPE_Video) return VFW_E_TYPE_NOT_ACCEPTED;
  if (mt.formattype != FORMAT_VideoInfo && mt.formattype != FORMAT_VideoInfo2 && mt.formattype != FORMAT_MPEG2Video) {
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  if (const HRESULT hr = CheckFormatBlock(mt); hr != S_OK) return hr;
  if (IsListedSubtype(mt.subtype)) return S_OK;
  const BITMAPINFOHEADER* bitmap = VideoInfoBitmap(mt);
  return bitmap != nullptr && Listed(kCompressions, bitmap->biCompression) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

bool IsH263InputType(const AM_MEDIA_TYPE& mt) {
  const FOURCCMap map(mt.subtype);
  // A listed subtype settles the question alone: DX50 with an H263 compression code still counts
  // as not H.263.
  if (IsListedSubtype(mt.subtype)) return map.GetFOURCC() == MakeFourcc("H263") || map.GetFOURCC() == MakeFourcc("h263");
  const BITMAPINFOHEADER* bitmap = VideoInfoBitmap(mt);
  return bitmap != nullptr && Listed(kH263Codes, bitmap->biCompression);
}

std::vector<uint8_t> DecoderConfiguration(const AM_MEDIA_TYPE& mt) {
  if (CheckInputMediaType(mt) != S_OK || IsH263InputType(mt)) return {};
  const BYTE* block = mt.pbFormat;
  if (const MPEG2VIDEOINFO* info = Mpeg2VideoInfo(mt)) {
    // The header starts at dwSequenceHeader, inside the declared structure; starting at
    // sizeof(MPEG2VIDEOINFO) would lose its first bytes.
    const BYTE* header = block + offsetof(MPEG2VIDEOINFO, dwSequenceHeader);
    return {header, header + info->cbSequenceHeader};
  }
  const size_t fixed = MinimumFormatSize(mt.formattype);
  // With a fixed part of 88 bytes, a 120-byte block yields its last 32; a block of exactly 88
  // yields an empty vector.
  return {block + fixed, block + mt.cbFormat};
}

}  // namespace mpeg4dec
