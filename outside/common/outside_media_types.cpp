/*
 * Turns the facts known of a stream into a DirectShow media type, and reads the codec and headers
 * back out of such a type. A single table ties each video codec to its subtype, format block and
 * compression code, and both directions go through it, so a type built here is recognised here.
 * The stream's headers are appended to the fixed part of the video block, and the reading side
 * must find them at the same offset. Audio types carry a plain wave format and no headers. Nothing
 * is kept between calls.
 */
#include "outside/common/outside_media_types.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace outside {
namespace {

// Headers longer than this are no stream's: a sequence header with its
// matrices, or an SPS and a few PPS, stay far below.
constexpr size_t kMaxHeaderBytes = 64 * 1024;

// The headers start on dwSequenceHeader itself, the struct's last member, so the offset counts
// here and not sizeof; writer and reader both use it.
constexpr size_t kMpeg2HeaderOffset = offsetof(MPEG2VIDEOINFO, dwSequenceHeader);

// The formattype chooses which block MakeVideoMediaType builds and how VideoHeaders later finds
// the headers in it.
struct VideoRow {
  VideoCodec codec;
  GUID subtype;
  GUID formattype;
  uint32_t compression;
};

// The order matters: RowOf falls back on index 1, so the MPEG-2 row must stay second. A new codec
// needs its row here, or it is typed as MPEG-2.
constexpr VideoRow kVideoRows[] = {
    {VideoCodec::Mpeg1, MEDIASUBTYPE_MPEG1Payload, FORMAT_MPEG2Video, 0},
    {VideoCodec::Mpeg2, MEDIASUBTYPE_MPEG2_VIDEO, FORMAT_MPEG2Video, 0},
    {VideoCodec::H264, MEDIASUBTYPE_H264, FORMAT_MPEG2Video, MakeFourcc("H264")},
    {VideoCodec::Mpeg4, MEDIASUBTYPE_MP4V, FORMAT_VideoInfo, MakeFourcc("mp4v")},
    {VideoCodec::H263, MEDIASUBTYPE_H263, FORMAT_VideoInfo, MakeFourcc("H263")},
    {VideoCodec::Vc1, MEDIASUBTYPE_WVC1, FORMAT_VideoInfo2, MakeFourcc("WVC1")},
};

const VideoRow& RowOf(VideoCodec codec) {
  for (const VideoRow& row : kVideoRows)
    if (row.codec == codec) return row;
  return kVideoRows[1];
}

void FillRects(RECT& source, RECT& target, uint32_t w, uint32_t h) {
  source.left = source.top = 0;
  source.right = static_cast<LONG>(w);
  source.bottom = static_cast<LONG>(h);
  target = source;
}

void FillBitmap(BITMAPINFOHEADER& b, const VideoStreamFacts& f, uint32_t compression) {
  b.biSize = sizeof(BITMAPINFOHEADER);
  b.biWidth = static_cast<LONG>(f.width);
  b.biHeight = static_cast<LONG>(f.height);
  b.biPlanes = 1;
  b.biBitCount = 24;
  b.biCompression = compression;
  b.biSizeImage = f.width * f.height * 3;
}

// The aspect is stored in lowest terms. With none known the picture's own size stands in, as for
// square pixels: 1920x1080 has the divisor 120 and gives 16:9.
void FillInfo2(VIDEOINFOHEADER2& v, const VideoStreamFacts& f, uint32_t compression) {
  FillRects(v.rcSource, v.rcTarget, f.width, f.height);
  v.dwBitRate = f.bitRate;
  v.AvgTimePerFrame = f.avgTimePerFrame;
  if (f.interlaced) v.dwInterlaceFlags = AMINTERLACE_INTERLACED_BOB_OR_WEAVE;
  uint32_t ax = f.aspectX, ay = f.aspectY;
  if (ax == 0 || ay == 0) {
    ax = f.width;
    ay = f.height;
  }
  const uint32_t g = std::gcd(ax, ay);
  // The divisor is 0 only when both values are, that is when neither aspect nor size is known; the
  // aspect then stays 0:0 instead of dividing by zero.
  v.dwPictAspectRatioX = g ? ax / g : 0;
  v.dwPictAspectRatioY = g ? ay / g : 0;
  FillBitmap(v.bmiHeader, f, compression);
}

}  // namespace

HRESULT MakeVideoMediaType(const VideoStreamFacts& facts, CMediaType* out) {
  if (!out) return E_POINTER;
  // Checked before anything is written to `out`; the limit also keeps the block sizes below well
  // inside a ULONG.
  if (facts.headers.size() > kMaxHeaderBytes) return E_INVALIDARG;
  const VideoRow& row = RowOf(facts.codec);
  out->InitMediaType();
  out->majortype = MEDIATYPE_Video;
  out->subtype = row.subtype;
  out->formattype = row.formattype;
  out->bFixedSizeSamples = 0;
  out->bTemporalCompression = 1;
  out->lSampleSize = 0;
  const size_t n = facts.headers.size();

  if (row.formattype == FORMAT_MPEG2Video) {
    // At least the whole struct, so a reader that expects sizeof(MPEG2VIDEOINFO) bytes is served
    // even when there are no headers.
    const size_t size = std::max(sizeof(MPEG2VIDEOINFO), kMpeg2HeaderOffset + n);
    BYTE* block = out->AllocFormatBuffer(static_cast<ULONG>(size));
    if (!block) return E_OUTOFMEMORY;
    MPEG2VIDEOINFO info;
    FillInfo2(info.hdr, facts, row.compression);
    info.cbSequenceHeader = static_cast<DWORD>(n);
    info.dwProfile = facts.profile;
    info.dwLevel = facts.level;
    info.dwFlags = 0;  // no length prefixes: the stream keeps its start codes
    // Copies only up to where the headers begin; they take the place of dwSequenceHeader.
    std::memcpy(block, &info, kMpeg2HeaderOffset);
    if (n) std::memcpy(block + kMpeg2HeaderOffset, facts.headers.data(), n);
    return S_OK;
  }
  if (row.formattype == FORMAT_VideoInfo) {
    BYTE* block = out->AllocFormatBuffer(static_cast<ULONG>(sizeof(VIDEOINFOHEADER) + n));
    if (!block) return E_OUTOFMEMORY;
    VIDEOINFOHEADER info;
    FillRects(info.rcSource, info.rcTarget, facts.width, facts.height);
    info.dwBitRate = facts.bitRate;
    info.AvgTimePerFrame = facts.avgTimePerFrame;
    FillBitmap(info.bmiHeader, facts, row.compression);
    std::memcpy(block, &info, sizeof info);
    // No length is stored for these headers: VideoHeaders takes everything after the fixed part,
    // so nothing else may be appended to the block.
    if (n) std::memcpy(block + sizeof info, facts.headers.data(), n);
    return S_OK;
  }
  BYTE* block = out->AllocFormatBuffer(static_cast<ULONG>(sizeof(VIDEOINFOHEADER2) + n));
  if (!block) return E_OUTOFMEMORY;
  VIDEOINFOHEADER2 info;
  FillInfo2(info, facts, row.compression);
  std::memcpy(block, &info, sizeof info);
  if (n) std::memcpy(block + sizeof info, facts.headers.data(), n);
  return S_OK;
}

HRESULT MakeAudioMediaType(const AudioStreamFacts& facts, CMediaType* out) {
  if (!out) return E_POINTER;
  out->InitMediaType();
  out->majortype = MEDIATYPE_Audio;
  out->formattype = FORMAT_WaveFormatEx;
  out->bFixedSizeSamples = 0;
  out->lSampleSize = 0;
  WAVEFORMATEX wave;
  switch (facts.codec) {
    case AudioCodec::Mpeg1: out->subtype = MEDIASUBTYPE_MPEG1AudioPayload; wave.wFormatTag = 0x0050; break;
    case AudioCodec::Mpeg2: out->subtype = MEDIASUBTYPE_MPEG2_AUDIO; wave.wFormatTag = 0x0050; break;
    case AudioCodec::Ac3: out->subtype = MEDIASUBTYPE_DOLBY_AC3; wave.wFormatTag = 0x2000; break;
    case AudioCodec::Aac: out->subtype = MEDIASUBTYPE_AAC_ADTS; wave.wFormatTag = 0x1600; break;
    case AudioCodec::Lpcm: out->subtype = MEDIASUBTYPE_LPCM; wave.wFormatTag = 0x0001; break;
    // An unknown codec still gets a type, with a null subtype and tag 0, and the call succeeds.
    case AudioCodec::Other: out->subtype = MEDIASUBTYPE_NULL; wave.wFormatTag = 0; break;
  }
  wave.nChannels = facts.channels;
  wave.nSamplesPerSec = facts.sampleRate;
  // Bits to bytes: 448000 bits per second become 56000.
  wave.nAvgBytesPerSec = facts.bitRate / 8;
  wave.nBlockAlign = 1;
  if (!out->SetFormat(reinterpret_cast<const BYTE*>(&wave), sizeof wave)) return E_OUTOFMEMORY;
  return S_OK;
}

// The span points into the format block of `mt` and is valid only while that block is. A block
// that is missing, too short or of another format gives an empty span, not an error.
std::span<const uint8_t> VideoHeaders(const AM_MEDIA_TYPE& mt) {
  if (!mt.pbFormat) return {};
  if (mt.formattype == FORMAT_MPEG2Video) {
    if (mt.cbFormat < kMpeg2HeaderOffset) return {};
    DWORD n = 0;
    std::memcpy(&n, mt.pbFormat + offsetof(MPEG2VIDEOINFO, cbSequenceHeader), sizeof n);
    // The count comes from the block and must fit in what follows the fixed part: with 100 bytes
    // there, a count of 200 gives no headers. The check above keeps this subtraction from
    // wrapping.
    if (n > mt.cbFormat - kMpeg2HeaderOffset) return {};
    return {mt.pbFormat + kMpeg2HeaderOffset, n};
  }
  size_t fixed = 0;
  if (mt.formattype == FORMAT_VideoInfo) fixed = sizeof(VIDEOINFOHEADER);
  else if (mt.formattype == FORMAT_VideoInfo2) fixed = sizeof(VIDEOINFOHEADER2);
  else return {};
  if (mt.cbFormat <= fixed) return {};
  return {mt.pbFormat + fixed, mt.cbFormat - fixed};
}

// Subtype and format block must both match a row, so a known subtype with another format block is
// refused. `codec` may be null, and is left alone when nothing matches.
bool VideoCodecOf(const AM_MEDIA_TYPE& mt, VideoCodec* codec) {
  if (mt.majortype != MEDIATYPE_Video) return false;
  for (const VideoRow& row : kVideoRows) {
    if (row.subtype == mt.subtype && row.formattype == mt.formattype) {
      if (codec) *codec = row.codec;
      return true;
    }
  }
  return false;
}

}  // namespace outside
