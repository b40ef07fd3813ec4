/*
 * Builds, resizes and checks the uncompressed picture types of the decoder's output.
 * BuildOutputMediaType combines a format row with the input's picture description,
 * ResizeVideoInfo2Type adapts a copy of an existing type, and CheckOutputMediaType judges a
 * proposed one. All three go through PictureBytes, which answers -1 for sizes outside the limits,
 * so a type is refused before its byte count is cast to an unsigned field. Nothing here keeps
 * state; the tables are constant.
 */
#include "mpeg4dec/filter/output_media_types.h"

#include <cstdlib>
#include <numeric>
#include <string_view>

#include "mpeg4dec/filter/video_info_bitmap.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/guids.h"

namespace mpeg4dec {
namespace {

struct OutputFormat {
  GUID subtype;
  uint32_t compression;  // BI_RGB for the RGB formats
  uint16_t bitCount;
};

// One row per format, offered in this order in both header kinds.
constexpr OutputFormat kOutputFormats[6] = {
    {MEDIASUBTYPE_YUY2, MakeFourcc("YUY2"), 16},  {MEDIASUBTYPE_YV12, MakeFourcc("YV12"), 12},
    {MEDIASUBTYPE_UYVY, MakeFourcc("UYVY"), 16},  {MEDIASUBTYPE_RGB24, BI_RGB, 24},
    {MEDIASUBTYPE_RGB32, BI_RGB, 32},             {MEDIASUBTYPE_RGB555, BI_RGB, 16},
};

struct SubtypeFourcc {
  GUID subtype;
  std::string_view fourcc;
};

// This table is wider than the offered rows: IYUV and RGB565 are not proposed by
// BuildOutputMediaType, yet CheckOutputMediaType can accept them when a peer asks.
constexpr SubtypeFourcc kSubtypeFourccs[] = {
    {MEDIASUBTYPE_IYUV, "I420"},   {MEDIASUBTYPE_YV12, "YV12"},   {MEDIASUBTYPE_YUY2, "YUY2"},
    {MEDIASUBTYPE_YVYU, "YUYV"},   {MEDIASUBTYPE_UYVY, "UYVY"},   {MEDIASUBTYPE_RGB32, "BGR4"},
    {MEDIASUBTYPE_RGB24, "BGR3"},  {MEDIASUBTYPE_RGB555, "R555"}, {MEDIASUBTYPE_RGB565, "R565"},
};

RECT PictureRect(int32_t width, int32_t height) { return RECT{0, 0, width, height}; }

void FillBitmap(BITMAPINFOHEADER* bmi, const OutputFormat& format, int32_t width, int32_t height) {
  bmi->biSize = sizeof(BITMAPINFOHEADER);
  bmi->biWidth = width;
  bmi->biHeight = height;
  bmi->biPlanes = 1;
  bmi->biBitCount = format.bitCount;
  bmi->biCompression = format.compression;
  bmi->biSizeImage = static_cast<DWORD>(PictureBytes(format.bitCount, width, height));
}

DWORD BitRate(DWORD sizeImage, REFERENCE_TIME frameTime) {
  // A zero frame duration gives rate 0 rather than a division by zero.
  if (frameTime == 0) return 0;
  return static_cast<DWORD>(static_cast<int64_t>(uint64_t(sizeImage) * 10'000'000u) / frameTime);
}

void SetAspect(VIDEOINFOHEADER2* info, int32_t width, int32_t height) {
  const int32_t h = std::abs(height);
  const int32_t g = std::gcd(width, h);
  // For 720 x 576 the common divisor is 144, giving 5:4. It is 0 only when both sides are 0, where
  // 3:2 is used and the division is avoided.
  info->dwPictAspectRatioX = g == 0 ? 3 : width / g;
  info->dwPictAspectRatioY = g == 0 ? 2 : h / g;
}

}  // namespace

uint32_t SubtypeToFourcc(const GUID& subtype) {
  for (const auto& entry : kSubtypeFourccs) {
    if (entry.subtype == subtype) return MakeFourcc(entry.fourcc);
  }
  return kNoFourcc;
}

int64_t PictureBytes(int bitsPerPixel, int64_t width, int64_t height) {
  height = std::llabs(height);
  if (width <= 0 || height <= 0 || width > kMaxOutputSide || height > kMaxOutputSide) return -1;
  // Multiplying before dividing keeps 12-bit formats exact: 12 * 720 * 576 / 8 is 622,080 bytes,
  // whereas 12 / 8 on its own would truncate to 1.
  return bitsPerPixel * width * height / 8;
}

HRESULT BuildOutputMediaType(int position, const VIDEOINFOHEADER2& picture, bool vmrInterlace, CMediaType* mt) {
  if (mt == nullptr) return E_POINTER;
  if (position < 0) return E_INVALIDARG;
  if (position >= kOutputTypeCount) return VFW_S_NO_MORE_ITEMS;
  const int32_t width = picture.bmiHeader.biWidth;
  const int32_t height = picture.bmiHeader.biHeight;
  // The remainder picks the format and position < 6 the header kind: position 7 is row 1, YV12, in
  // a VIDEOINFOHEADER.
  const OutputFormat& format = kOutputFormats[position % 6];
  // Refused before mt is touched, so a bad size leaves the caller's type as it was.
  if (PictureBytes(format.bitCount, width, height) < 0) return E_FAIL;

  mt->InitMediaType();
  mt->SetType(&MEDIATYPE_Video);
  mt->SetTemporalCompression(FALSE);
  BITMAPINFOHEADER* bmi = nullptr;
  DWORD* bitRate = nullptr;
  if (position < 6) {
    auto* info = reinterpret_cast<VIDEOINFOHEADER2*>(mt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER2)));
    if (info == nullptr) return E_OUTOFMEMORY;
    *info = picture;
    SetAspect(info, width, height);
    info->dwCopyProtectFlags = 1;
    info->dwInterlaceFlags = vmrInterlace ? AMINTERLACE_INTERLACED_BOB_OR_WEAVE : 0;
    info->rcSource = info->rcTarget = PictureRect(width, height);
    mt->SetFormatType(&FORMAT_VideoInfo2);
    bmi = &info->bmiHeader;
    bitRate = &info->dwBitRate;
  } else {
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(mt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    if (info == nullptr) return E_OUTOFMEMORY;
    // The two header layouts differ, so the shared fields are copied one by one instead of as a
    // block.
    info->bmiHeader = picture.bmiHeader;
    info->AvgTimePerFrame = picture.AvgTimePerFrame;
    info->dwBitErrorRate = picture.dwBitErrorRate;
    info->rcSource = info->rcTarget = PictureRect(width, height);
    mt->SetFormatType(&FORMAT_VideoInfo);
    bmi = &info->bmiHeader;
    bitRate = &info->dwBitRate;
  }
  FillBitmap(bmi, format, width, height);
  // The bitmap must be filled by now: GetBitmapSubtype derives the subtype from its compression
  // and bit count.
  const GUID subtype = GetBitmapSubtype(bmi);
  mt->SetSubtype(&subtype);
  mt->SetSampleSize(bmi->biSizeImage);
  *bitRate = BitRate(bmi->biSizeImage, picture.AvgTimePerFrame);
  return S_OK;
}

HRESULT ResizeVideoInfo2Type(const CMediaType& current, int32_t width, int32_t height, bool vmrInterlace,
                             CMediaType* mt) {
  const VIDEOINFOHEADER2* source = VideoInfo2(current);
  if (source == nullptr) return E_INVALIDARG;
  if (PictureBytes(source->bmiHeader.biBitCount, width, height) < 0) return E_FAIL;
  *mt = current;
  // The copy needs a format block of its own, and allocating it can fail; the check comes before
  // anything is written into that block.
  if (!mt->IsValid()) return E_OUTOFMEMORY;
  auto* info = reinterpret_cast<VIDEOINFOHEADER2*>(mt->Format());
  BITMAPINFOHEADER& bmi = info->bmiHeader;
  bmi.biWidth = width;
  bmi.biHeight = height;
  bmi.biSize = sizeof(BITMAPINFOHEADER);
  bmi.biPlanes = 1;
  bmi.biSizeImage = static_cast<DWORD>(PictureBytes(bmi.biBitCount, width, height));
  info->rcSource = info->rcTarget = PictureRect(width, height);
  SetAspect(info, width, height);
  info->dwInterlaceFlags = vmrInterlace ? AMINTERLACE_INTERLACED_BOB_OR_WEAVE : 0;
  mt->SetSampleSize(bmi.biSizeImage);
  return S_OK;
}

HRESULT CheckOutputMediaType(const AM_MEDIA_TYPE& mt) {
  if (mt.majortype != MEDIATYPE_Video) return VFW_E_TYPE_NOT_ACCEPTED;
  if (mt.formattype != FORMAT_VideoInfo && mt.formattype != FORMAT_VideoInfo2) return VFW_E_TYPE_NOT_ACCEPTED;
  const uint32_t fourcc = SubtypeToFourcc(mt.subtype);
  // YVYU has a FOURCC in the table, so the lookup alone would let it through.
  if (fourcc == kNoFourcc || mt.subtype == MEDIASUBTYPE_YVYU) return VFW_E_TYPE_NOT_ACCEPTED;
  if (mt.pbFormat == nullptr) return E_INVALIDARG;
  const BITMAPINFOHEADER* bmi = VideoInfoBitmap(mt);
  // Only the sign of the result matters: PictureBytes tests the dimensions whatever the bit count,
  // so 32 serves for every subtype.
  if (bmi == nullptr || PictureBytes(32, bmi->biWidth, bmi->biHeight) < 0) {
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  return S_OK;
}

}  // namespace mpeg4dec
