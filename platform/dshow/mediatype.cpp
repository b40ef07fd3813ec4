/*
 * Copies, releases, compares and reads AM_MEDIA_TYPE structures, each of which owns its format
 * block and a reference on pUnk. Deep copies go through CopyMediaType and releases through
 * FreeMediaType, both for heap structures and for CMediaType. The typed views pass through
 * FormatAs, which checks format type and block size before casting; they point into the block and
 * copy nothing. Constructors and assignments of CMediaType cannot return an error, so they record
 * the outcome in valid_, which callers read through IsValid before using the copy.
 */
#include "platform/dshow/mediatype.h"

#include <cstring>

#include "platform/com/task_mem.h"
#include "platform/com/unknown.h"

// Whatever dst pointed to is overwritten, not freed, which is why Set calls FreeMediaType first.
// The checks at the top return before dst is touched.
HRESULT CopyMediaType(AM_MEDIA_TYPE* dst, const AM_MEDIA_TYPE* src) {
  if (!dst || !src) return E_POINTER;
  if (src->cbFormat > kMaxFormatSize) return E_OUTOFMEMORY;
  if (src->cbFormat && !src->pbFormat) return E_INVALIDARG;
  *dst = *src;
  // The plain assignment also copied src's pointers. Clearing them at once means that a failed
  // allocation below leaves dst owning nothing, so a later FreeMediaType(dst) cannot release what
  // belongs to src.
  dst->pbFormat = nullptr;
  dst->cbFormat = 0;
  dst->pUnk = nullptr;
  if (src->cbFormat) {
    dst->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(src->cbFormat));
    if (!dst->pbFormat) return E_OUTOFMEMORY;
    std::memcpy(dst->pbFormat, src->pbFormat, src->cbFormat);
    dst->cbFormat = src->cbFormat;
  }
  if (src->pUnk) {
    dst->pUnk = src->pUnk;
    dst->pUnk->AddRef();
  }
  return S_OK;
}

void FreeMediaType(AM_MEDIA_TYPE& mt) {
  if (mt.pbFormat) CoTaskMemFree(mt.pbFormat);
  mt.pbFormat = nullptr;
  mt.cbFormat = 0;
  if (mt.pUnk) mt.pUnk->Release();
  mt.pUnk = nullptr;
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* src) {
  if (!src) return nullptr;
  auto* mt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (!mt) return nullptr;
  // CoTaskMemAlloc returns raw memory, and CopyMediaType can fail before writing to it, for
  // instance on an oversized cbFormat. Constructing the structure first gives FreeMediaType null
  // pointers to look at in that case.
  new (mt) AM_MEDIA_TYPE();
  if (FAILED(CopyMediaType(mt, src))) {
    FreeMediaType(*mt);
    CoTaskMemFree(mt);
    return nullptr;
  }
  return mt;
}

void DeleteMediaType(AM_MEDIA_TYPE* mt) {
  if (!mt) return;
  FreeMediaType(*mt);
  CoTaskMemFree(mt);
}

ULONG MinimumFormatSize(const GUID& formattype) {
  if (formattype == FORMAT_VideoInfo) return sizeof(VIDEOINFOHEADER);
  if (formattype == FORMAT_VideoInfo2) return sizeof(VIDEOINFOHEADER2);
  // The structure ends in a placeholder array for the sequence header. Counting only up to it
  // accepts a block that carries no sequence header at all.
  if (formattype == FORMAT_MPEG2Video) return offsetof(MPEG2VIDEOINFO, dwSequenceHeader);
  if (formattype == FORMAT_WaveFormatEx) return sizeof(WAVEFORMATEX);
  return 0;
}

namespace {

template <class T>
const T* FormatAs(const AM_MEDIA_TYPE& mt, const GUID& formattype) {
  // The cast is unchecked, so callers must pair T with the matching formattype. The size test also
  // guarantees that the subtractions in Mpeg2VideoInfo and WaveFormat cannot wrap below zero.
  if (mt.formattype != formattype || !mt.pbFormat || mt.cbFormat < MinimumFormatSize(formattype)) return nullptr;
  return reinterpret_cast<const T*>(mt.pbFormat);
}

}  // namespace

const VIDEOINFOHEADER* VideoInfo(const AM_MEDIA_TYPE& mt) { return FormatAs<VIDEOINFOHEADER>(mt, FORMAT_VideoInfo); }
const VIDEOINFOHEADER2* VideoInfo2(const AM_MEDIA_TYPE& mt) {
  return FormatAs<VIDEOINFOHEADER2>(mt, FORMAT_VideoInfo2);
}

const MPEG2VIDEOINFO* Mpeg2VideoInfo(const AM_MEDIA_TYPE& mt) {
  const auto* info = FormatAs<MPEG2VIDEOINFO>(mt, FORMAT_MPEG2Video);
  // The sequence header bytes that follow must lie inside the block too.
  if (info && mt.cbFormat - offsetof(MPEG2VIDEOINFO, dwSequenceHeader) < info->cbSequenceHeader) return nullptr;
  return info;
}

const WAVEFORMATEX* WaveFormat(const AM_MEDIA_TYPE& mt) {
  const auto* wave = FormatAs<WAVEFORMATEX>(mt, FORMAT_WaveFormatEx);
  // cbSize counts the extra bytes after the 18-byte structure. A 40-byte block with cbSize 22
  // passes, since 40 - 18 = 22; an 18-byte block claiming 22 gives null.
  if (wave && mt.cbFormat - sizeof(WAVEFORMATEX) < wave->cbSize) return nullptr;
  return wave;
}

const BITMAPINFOHEADER* BitmapHeader(const AM_MEDIA_TYPE& mt) {
  if (const auto* v = VideoInfo(mt)) return &v->bmiHeader;
  if (const auto* v2 = VideoInfo2(mt)) return &v2->bmiHeader;
  if (const auto* m = Mpeg2VideoInfo(mt)) return &m->hdr.bmiHeader;
  return nullptr;
}

GUID GetBitmapSubtype(const BITMAPINFOHEADER* header) {
  if (!header) return GUID_NULL;
  if (header->biCompression == BI_RGB) {
    switch (header->biBitCount) {
      case 16: return MEDIASUBTYPE_RGB555;
      case 24: return MEDIASUBTYPE_RGB24;
      case 32: return MEDIASUBTYPE_RGB32;
      default: return GUID_NULL;
    }
  }
  // Depth alone picks the subtype here; the colour masks are not read.
  if (header->biCompression == BI_BITFIELDS) {
    switch (header->biBitCount) {
      case 16: return MEDIASUBTYPE_RGB565;
      case 32: return MEDIASUBTYPE_RGB32;
      default: return GUID_NULL;
    }
  }
  return FourccGuid(header->biCompression);
}

// A null partial sets no constraint. Once partial names a format type, the format blocks must
// agree byte for byte; with GUID_NULL there, its block is ignored. Sample size and the flags take
// no part.
bool MatchMediaType(const AM_MEDIA_TYPE* partial, const AM_MEDIA_TYPE* full) {
  if (!partial) return true;
  if (!full) return false;
  auto fits = [](const GUID& want, const GUID& have) { return want == GUID_NULL || want == have; };
  if (!fits(partial->majortype, full->majortype) || !fits(partial->subtype, full->subtype)) return false;
  if (partial->formattype == GUID_NULL) return true;
  if (partial->formattype != full->formattype || partial->cbFormat != full->cbFormat) return false;
  return partial->cbFormat == 0 || (partial->pbFormat && full->pbFormat &&
                                    std::memcmp(partial->pbFormat, full->pbFormat, partial->cbFormat) == 0);
}

// ---- CMediaType ----------------------------------------------------------------

CMediaType::CMediaType(const AM_MEDIA_TYPE& other) { valid_ = SUCCEEDED(CopyMediaType(this, &other)); }

// The base starts out empty instead of being copied member by member, which would leave two
// objects freeing the same block.
CMediaType::CMediaType(const CMediaType& other) : AM_MEDIA_TYPE() {
  valid_ = SUCCEEDED(CopyMediaType(this, &other));
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& other) {
  Set(other);
  return *this;
}

CMediaType& CMediaType::operator=(const CMediaType& other) {
  Set(other);
  return *this;
}

CMediaType::~CMediaType() { FreeMediaType(*this); }

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& other) {
  // Freeing first would destroy the source when an object is assigned to itself.
  if (&other == this) return S_OK;
  FreeMediaType(*this);
  HRESULT hr = CopyMediaType(this, &other);
  valid_ = SUCCEEDED(hr);
  // Removes a half-made copy, such as GUIDs without their format block. InitMediaType leaves
  // valid_ alone, so IsValid still reports the failure.
  if (!valid_) InitMediaType();
  return hr;
}

void CMediaType::InitMediaType() {
  FreeMediaType(*this);
  // Assigning through the base replaces only the plain fields. Without the cast, this class's
  // operator= would run and go through Set. The pointers must already be released, as they are
  // overwritten here.
  static_cast<AM_MEDIA_TYPE&>(*this) = AM_MEDIA_TYPE();
  bFixedSizeSamples = 1;
  lSampleSize = 1;
}

// Sample size, the flags and pUnk are not compared.
bool CMediaType::operator==(const CMediaType& other) const {
  return majortype == other.majortype && subtype == other.subtype && formattype == other.formattype &&
         cbFormat == other.cbFormat && (cbFormat == 0 || std::memcmp(pbFormat, other.pbFormat, cbFormat) == 0);
}

void CMediaType::SetSampleSize(ULONG size) {
  if (size == 0) {
    SetVariableSize();
  } else {
    bFixedSizeSamples = 1;
    lSampleSize = size;
  }
}

BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
  if (length > kMaxFormatSize) return nullptr;
  auto* block = static_cast<BYTE*>(CoTaskMemAlloc(length));
  if (!block) return nullptr;
  std::memset(block, 0, length ? length : 1);
  // The old block goes only once the new one exists, so a failed allocation leaves the format as
  // it was.
  if (pbFormat) CoTaskMemFree(pbFormat);
  pbFormat = block;
  cbFormat = length;
  return block;
}

BYTE* CMediaType::ReallocFormatBuffer(ULONG length) {
  if (length > kMaxFormatSize) return nullptr;
  auto* block = static_cast<BYTE*>(CoTaskMemRealloc(pbFormat, length));
  if (!block) return nullptr;
  // Only the added tail is cleared: growing from 40 to 64 bytes zeroes bytes 40 to 63. This needs
  // the old cbFormat, so it comes before the update.
  if (length > cbFormat) std::memset(block + cbFormat, 0, length - cbFormat);
  pbFormat = block;
  cbFormat = length;
  return block;
}

bool CMediaType::SetFormat(const BYTE* format, ULONG length) {
  if (length && !format) return false;
  BYTE* block = AllocFormatBuffer(length);
  if (!block) return false;
  if (length) std::memcpy(block, format, length);
  return true;
}

// formattype keeps its value; only the block goes.
void CMediaType::ResetFormatBuffer() {
  if (pbFormat) CoTaskMemFree(pbFormat);
  pbFormat = nullptr;
  cbFormat = 0;
}

bool CMediaType::IsPartiallySpecified() const {
  return majortype == GUID_NULL || subtype == GUID_NULL || formattype == GUID_NULL;
}
