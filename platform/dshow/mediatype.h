#pragma once
// Media types: the owning CMediaType and the helpers for plain
// AM_MEDIA_TYPE blocks handed across interfaces (their format bytes and the
// structure itself come from CoTaskMemAlloc, so any module may free them).

#include <cstddef>

#include "platform/dshow/guids.h"
#include "platform/dshow/types.h"

// Format blocks larger than this are refused as E_OUTOFMEMORY: no format the
// graph exchanges comes near it, and a forged cbFormat must not size an
// allocation.
constexpr ULONG kMaxFormatSize = 16u << 20;

// A deep copy of `src` into `dst`, which must hold no format block yet.
HRESULT CopyMediaType(AM_MEDIA_TYPE* dst, const AM_MEDIA_TYPE* src);
// Releases the format block and pUnk of `mt`, leaving the structure empty.
void FreeMediaType(AM_MEDIA_TYPE& mt);
// A CoTaskMemAlloc'd deep copy, or null when out of memory or `src` is bad.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* src);
// Frees what CreateMediaType (or an enumerator) handed out.
void DeleteMediaType(AM_MEDIA_TYPE* mt);

// The smallest format block its format type allows (0 for types without a
// fixed structure).
ULONG MinimumFormatSize(const GUID& formattype);
// The format block of `mt` viewed as T when the format type says so and the
// block is large enough to hold one; null otherwise.
const VIDEOINFOHEADER* VideoInfo(const AM_MEDIA_TYPE& mt);
const VIDEOINFOHEADER2* VideoInfo2(const AM_MEDIA_TYPE& mt);
const MPEG2VIDEOINFO* Mpeg2VideoInfo(const AM_MEDIA_TYPE& mt);
const WAVEFORMATEX* WaveFormat(const AM_MEDIA_TYPE& mt);
// The BITMAPINFOHEADER of a video format block of any of the three kinds.
const BITMAPINFOHEADER* BitmapHeader(const AM_MEDIA_TYPE& mt);

// The RGB subtype of an uncompressed bitmap (16-bit BI_RGB is RGB555,
// BI_BITFIELDS 16-bit RGB565), the FOURCC subtype of a compressed one, or
// GUID_NULL for a depth without a subtype.
GUID GetBitmapSubtype(const BITMAPINFOHEADER* header);

// True when `full` satisfies every field `partial` specifies: GUID_NULL
// major type, subtype or format type in `partial` match anything.
bool MatchMediaType(const AM_MEDIA_TYPE* partial, const AM_MEDIA_TYPE* full);

class CMediaType : public AM_MEDIA_TYPE {
 public:
  CMediaType() = default;
  explicit CMediaType(const GUID& major) { majortype = major; }
  CMediaType(const AM_MEDIA_TYPE& other);  // NOLINT: converting on purpose
  CMediaType(const CMediaType& other);
  CMediaType& operator=(const AM_MEDIA_TYPE& other);
  CMediaType& operator=(const CMediaType& other);
  ~CMediaType();

  // False when a copy could not be made (out of memory or a bad source).
  bool IsValid() const { return valid_; }
  bool operator==(const CMediaType& other) const;
  bool operator!=(const CMediaType& other) const { return !(*this == other); }

  HRESULT Set(const AM_MEDIA_TYPE& other);
  void InitMediaType();
  const GUID* Type() const { return &majortype; }
  void SetType(const GUID* g) { majortype = *g; }
  const GUID* Subtype() const { return &subtype; }
  void SetSubtype(const GUID* g) { subtype = *g; }
  const GUID* FormatType() const { return &formattype; }
  void SetFormatType(const GUID* g) { formattype = *g; }
  BYTE* Format() const { return pbFormat; }
  ULONG FormatLength() const { return cbFormat; }
  void SetSampleSize(ULONG size);
  void SetVariableSize() { bFixedSizeSamples = 0; }
  void SetTemporalCompression(BOOL on) { bTemporalCompression = on; }

  // A zero-filled format block of `length` bytes (the old one freed); null
  // when too large or out of memory.
  BYTE* AllocFormatBuffer(ULONG length);
  // Grows or shrinks the block keeping its start.
  BYTE* ReallocFormatBuffer(ULONG length);
  bool SetFormat(const BYTE* format, ULONG length);
  void ResetFormatBuffer();

  // Major type, subtype or format type left as GUID_NULL.
  bool IsPartiallySpecified() const;
  bool MatchesPartial(const CMediaType* partial) const { return MatchMediaType(partial, this); }

 private:
  bool valid_ = true;
};
