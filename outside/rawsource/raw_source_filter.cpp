/*
 * Holds the open file and the picture parameters, and controls every change to them. Loading a
 * file, setting a record and restoring from a stream all end in Adopt, which refuses the change or
 * commits it. The pin gets the state back through Playable, which also measures the file. File and
 * parameters may arrive in either order; pictures can flow once both are present and the file
 * holds at least one whole picture.
 */
#include "outside/rawsource/raw_source_filter.h"

#include <cstring>

#include "platform/com/task_mem.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/guids.h"
#include "platform/text/utf.h"

namespace outside {
namespace {

// What IPersistStream keeps: the record's fields before the path.
constexpr ULONG kSavedBytes = ULONG(raw_record::kPath);

const AMOVIESETUP_MEDIATYPE kOutputTypes[] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_YV12},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_UYVY},
};
const AMOVIESETUP_PIN kPins[] = {
    {u"Output", FALSE, TRUE, FALSE, FALSE, &GUID_NULL, nullptr, UINT(std::size(kOutputTypes)), kOutputTypes},
};
// Created by class id only, never by graph building.
const AMOVIESETUP_FILTER kSetup = {&CLSID_RawVideoSource, u"Veloran Raw Video Source", MERIT_DO_NOT_USE,
                                   UINT(std::size(kPins)), kPins};
const CFactoryTemplate kTemplates[] = {
    {u"Veloran Raw Video Source", &CLSID_RawVideoSource, &CreateRawVideoSource, nullptr, &kSetup},
};

}  // namespace

CRawVideoSource::CRawVideoSource(IUnknown* outer)
    : CBaseFilter("CRawVideoSource", outer, &lock_, CLSID_RawVideoSource), pin_(this) {
  // Zero sides fail CheckRawSourceParameters, so Playable refuses until a size is set, although
  // rate and format have usable defaults.
  params_.width = params_.height = 0;
}

CRawVideoSource::~CRawVideoSource() = default;

CUnknown* CRawVideoSource::CreateInstance(IUnknown* outer, HRESULT* phr) {
  auto* source = new (std::nothrow) CRawVideoSource(outer);
  if (phr) *phr = source ? S_OK : E_OUTOFMEMORY;
  return source;
}

HRESULT CRawVideoSource::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  // The cast selects the base whose method table the caller expects; each interface is a separate
  // base of this class.
  if (riid == IID_IFileSourceFilter) return GetInterface(static_cast<IFileSourceFilter*>(this), ppv);
  if (riid == IID_IRawVideoSourceConfig) return GetInterface(static_cast<IRawVideoSourceConfig*>(this), ppv);
  if (riid == IID_IPersistStream) return GetInterface(static_cast<IPersistStream*>(this), ppv);
  return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

// Compares what a connected media type depends on. YV12 and YV12R count as one type, since both
// are delivered as YV12. Rates are equal when one picture lasts the same number of 100 ns units:
// 29.97 and 30000/1001 both give 333667.
bool CRawVideoSource::SamePictureType(const RawSourceParameters& a, const RawSourceParameters& b) const {
  auto uyvy = [](const RawSourceParameters& p) { return p.formatCode == kRawFormatUyvy; };
  return a.width == b.width && a.height == b.height && uyvy(a) == uyvy(b) &&
         RawPictureTime(1, a.frameRate) == RawPictureTime(1, b.frameRate);
}

// Every refusal comes before the first change, so a failed call leaves the parameters, the file
// and the duration as they were.
HRESULT CRawVideoSource::Adopt(const RawSourceParameters& params, RawPictureFile* newFile) {
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  // A file may be loaded before any size is set. The parameters then fail the check, and the file
  // is taken without being measured.
  const bool sized = CheckRawSourceParameters(params) == S_OK;
  if (pin_.IsConnected() && !SamePictureType(params_, params)) return VFW_E_ALREADY_CONNECTED;
  // Measures the combination that would result: the new file, or the current one under the new
  // parameters.
  const RawPictureFile& file = newFile ? *newFile : file_;
  if (sized && file.IsOpen()) {
    RawFileLayout layout;
    HRESULT hr = file.Measure(params, &layout);
    if (FAILED(hr)) return hr;
    pin_.SetDuration(RawPictureTime(layout.pictures, params.frameRate));
  }
  params_ = params;
  // The path lives in file_ alone; GetParameters puts it back into the record.
  params_.path.clear();
  if (newFile) file_ = std::move(*newFile);
  return S_OK;
}

// Measures on each call, so the layout follows the file's present size. GetCurFile gets here
// through the pin while it holds lock_, so the lock must let its owner enter again.
HRESULT CRawVideoSource::Playable(RawSourceParameters* params, RawFileLayout* layout) {
  CAutoLock lock(&lock_);
  // Parameters first: a size was never set until they pass.
  HRESULT hr = CheckRawSourceParameters(params_);
  if (FAILED(hr)) return hr;
  if (!file_.IsOpen()) return E_UNEXPECTED;
  hr = file_.Measure(params_, layout);
  if (FAILED(hr)) return hr;
  *params = params_;
  return S_OK;
}

// ---- IFileSourceFilter ------------------------------------------------------------------

HRESULT CRawVideoSource::Load(const char16_t* fileName, const AM_MEDIA_TYPE*) {
  if (!fileName) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    CAutoLock lock(&lock_);
    RawPictureFile file;
    HRESULT hr = file.Open(Utf16ToUtf8(fileName));
    if (FAILED(hr)) return hr;
    // Passing params_ back changes the file only; with a size set, the file must hold a whole
    // picture of it.
    return Adopt(params_, &file);
  });
}

HRESULT CRawVideoSource::GetCurFile(char16_t** fileName, AM_MEDIA_TYPE* mt) {
  if (!fileName) return E_POINTER;
  *fileName = nullptr;
  return GuardedCall([&]() -> HRESULT {
    CAutoLock lock(&lock_);
    if (!file_.IsOpen()) return E_FAIL;
    const std::u16string path = Utf8ToUtf16(file_.Path());
    // Includes the terminator: a path of 3 units takes 8 bytes. The caller frees the block with
    // CoTaskMemFree.
    const size_t bytes = (path.size() + 1) * sizeof(char16_t);
    auto* copy = static_cast<char16_t*>(CoTaskMemAlloc(bytes));
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(copy, path.c_str(), bytes);
    *fileName = copy;
    if (mt) {
      // The type of the pictures when they can be played, else an empty one.
      *mt = AM_MEDIA_TYPE{};
      CMediaType type;
      // Compared with S_OK because the pin answers VFW_S_NO_MORE_ITEMS, also a success code, when
      // nothing can be played.
      if (pin_.GetMediaType(0, &type) == S_OK) return CopyMediaType(mt, &type);
    }
    return S_OK;
  });
}

// ---- IRawVideoSourceConfig --------------------------------------------------------------

HRESULT CRawVideoSource::GetParameters(uint8_t* record) {
  if (!record) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    CAutoLock lock(&lock_);
    RawSourceParameters p = params_;
    p.path = file_.Path();
    const RawSourceRecord r = WriteRawSourceRecord(p);
    std::memcpy(record, r.data(), r.size());
    return S_OK;
  });
}

HRESULT CRawVideoSource::SetParameters(const uint8_t* record) {
  if (!record) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    const RawSourceParameters p = ReadRawSourceRecord(record);
    HRESULT hr = CheckRawSourceParameters(p);
    if (FAILED(hr)) return hr;
    CAutoLock lock(&lock_);
    // Without a path the current file stays. A record from GetParameters whose path was too long
    // to fit can therefore be written back without losing the file.
    if (p.path.empty()) return Adopt(p, nullptr);
    RawPictureFile file;
    hr = file.Open(p.path);
    if (FAILED(hr)) return hr;
    return Adopt(p, &file);
  });
}

HRESULT CRawVideoSource::GetTrailingBytes(int64_t* bytes) {
  if (!bytes) return E_POINTER;
  *bytes = 0;
  RawSourceParameters p;
  RawFileLayout layout;
  HRESULT hr = Playable(&p, &layout);
  if (FAILED(hr)) return hr;
  *bytes = layout.trailingBytes;
  return S_OK;
}

// ---- IPersistStream ---------------------------------------------------------------------

HRESULT CRawVideoSource::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    // Zeroed because the stream fills only the 36 bytes before the path, which therefore reads
    // back as empty.
    RawSourceRecord record{};
    ULONG read = 0;
    HRESULT hr = stream->Read(record.data(), kSavedBytes, &read);
    if (FAILED(hr)) return hr;
    if (read != kSavedBytes) return VFW_E_INVALID_FILE_FORMAT;
    const RawSourceParameters p = ReadRawSourceRecord(record.data());
    CAutoLock lock(&lock_);
    // A source saved before it was given a size keeps none.
    if (p.width == 0 && p.height == 0) return S_OK;
    hr = CheckRawSourceParameters(p);
    if (FAILED(hr)) return hr;
    // A file loaded earlier stays open, and must hold a whole picture of the restored size or
    // Adopt refuses.
    return Adopt(p, nullptr);
  });
}

HRESULT CRawVideoSource::Save(IStream* stream, BOOL) {
  if (!stream) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    RawSourceRecord record;
    {
      // The lock covers only the copy, so a slow stream does not hold up the filter.
      CAutoLock lock(&lock_);
      record = WriteRawSourceRecord(params_);
    }
    ULONG written = 0;
    HRESULT hr = stream->Write(record.data(), kSavedBytes, &written);
    if (FAILED(hr)) return hr;
    return written == kSavedBytes ? S_OK : STG_E_MEDIUMFULL;
  });
}

HRESULT CRawVideoSource::GetSizeMax(uint64_t* size) {
  if (!size) return E_POINTER;
  *size = kSavedBytes;
  return S_OK;
}

// ---- registration -----------------------------------------------------------------------

std::span<const CFactoryTemplate> RawVideoSourceTemplates() { return kTemplates; }

// Uses the same table that RawVideoSourceTemplates returns, so the registered filters and those
// offered to a class factory agree.
HRESULT RegisterRawVideoSource(BOOL doRegister) {
  return AMovieDllRegisterServer2(kTemplates, int(std::size(kTemplates)), doRegister);
}

}  // namespace outside
