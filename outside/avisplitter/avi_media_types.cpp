/*
 * Builds the media type for a stream's output pin around a copy of the stored format block.
 * MakeStreamMediaType applies the upper size limit and picks the video or audio builder; each
 * builder checks the minimum length, allocates the block, sets the fields that must agree with its
 * length and chooses the subtype. The caller's object is touched only by the last Set.
 */
#include "outside/avisplitter/avi_media_types.h"

#include <algorithm>
#include <cstring>

#include "outside/avisplitter/avi_timeline.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/guids.h"

namespace avisplitter {
namespace {

// A format block larger than this is no header a decoder needs.
constexpr size_t kMaxFormatBytes = 1 << 20;

HRESULT MakeVideoType(const avifile::AviStream& stream, CMediaType* out) {
  if (stream.format.size() < sizeof(BITMAPINFOHEADER)) return VFW_E_TYPE_NOT_ACCEPTED;
  const size_t length = offsetof(VIDEOINFOHEADER, bmiHeader) + stream.format.size();
  CMediaType type(MEDIATYPE_Video);
  type.SetFormatType(&FORMAT_VideoInfo);
  BYTE* block = type.AllocFormatBuffer(ULONG(length));
  if (!block) return E_OUTOFMEMORY;
  VIDEOINFOHEADER info{};
  std::memcpy(&info.bmiHeader, stream.format.data(), sizeof(BITMAPINFOHEADER));
  // The size field covers the header and the bytes after it, whatever the file said: 40 + 28 extra
  // bytes give 68.
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER) + DWORD(stream.format.size() - sizeof(BITMAPINFOHEADER));
  info.AvgTimePerFrame = UnitsToTime(1, stream.info.scale, stream.info.rate);
  std::memcpy(block, &info, sizeof info);
  std::memcpy(block + sizeof info, stream.format.data() + sizeof(BITMAPINFOHEADER),
              stream.format.size() - sizeof(BITMAPINFOHEADER));
  const uint32_t code = info.bmiHeader.biCompression ? info.bmiHeader.biCompression : stream.info.fccHandler;
  // A zero compression code means an uncompressed bitmap, whose subtype depends on the bit depth
  // and not on a code.
  const GUID subtype = info.bmiHeader.biCompression == 0 ? GetBitmapSubtype(&info.bmiHeader) : FourccGuid(code);
  type.SetSubtype(&subtype);
  type.SetTemporalCompression(TRUE);
  type.SetVariableSize();
  return out->Set(type);
}

HRESULT MakeAudioType(const avifile::AviStream& stream, CMediaType* out) {
  constexpr size_t kPlainSize = 16;  // PCMWAVEFORMAT, without cbSize
  if (stream.format.size() < kPlainSize) return VFW_E_TYPE_NOT_ACCEPTED;
  // A 16-byte block grows to the 18 bytes of WAVEFORMATEX and gets cbSize 0; a 30-byte one keeps
  // its length and gets 12.
  const size_t length = std::max(stream.format.size(), sizeof(WAVEFORMATEX));
  CMediaType type(MEDIATYPE_Audio);
  type.SetFormatType(&FORMAT_WaveFormatEx);
  BYTE* block = type.AllocFormatBuffer(ULONG(length));
  if (!block) return E_OUTOFMEMORY;
  std::memcpy(block, stream.format.data(), stream.format.size());
  auto* wave = reinterpret_cast<WAVEFORMATEX*>(block);
  // cbSize counts the bytes after the structure, whatever the file said.
  wave->cbSize = WORD(length - sizeof(WAVEFORMATEX));
  const GUID subtype = WaveTagGuid(wave->wFormatTag);
  type.SetSubtype(&subtype);
  // With a nonzero sample size in the stream header the type has a fixed size, and the format's
  // own block alignment takes precedence when set.
  if (stream.info.sampleSize) {
    type.SetSampleSize(wave->nBlockAlign ? wave->nBlockAlign : stream.info.sampleSize);
  } else {
    type.SetVariableSize();
  }
  return out->Set(type);
}

}  // namespace

HRESULT MakeStreamMediaType(const avifile::AviStream& stream, CMediaType* out) {
  if (stream.format.size() > kMaxFormatBytes) return VFW_E_TYPE_NOT_ACCEPTED;
  if (stream.info.fccType == avifile::streamtypeVIDEO) return MakeVideoType(stream, out);
  if (stream.info.fccType == avifile::streamtypeAUDIO) return MakeAudioType(stream, out);
  return VFW_E_TYPE_NOT_ACCEPTED;
}

}  // namespace avisplitter
