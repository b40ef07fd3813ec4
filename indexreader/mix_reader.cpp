/*
 * Serves the COM reader from one CIndexReader, which put_IndexFileName or put_IndexFileList opens
 * and the getters then read. Both drop the previous reader before they open anything, so a failed
 * open leaves none; an array refused by the checks at the top of put_IndexFileList leaves the
 * previous one in place. With no reader the getters answer E_FAIL before they look at the output
 * pointer, except get_IndexFileName, which needs none. A list is read file by file and merged into
 * the first.
 */
#include "indexreader/mix_reader.h"

#include "indexreader/media_index.h"
#include "platform/com/cunknown.h"

void* CMIxReader::QueryExtra(REFIID riid) {
  // IMIxReader2 derives from both of these interfaces, so one pointer serves for them.
  if (riid == IID_IMIxReader || riid == IID_IDispatch) return static_cast<IMIxReader2*>(this);
  return nullptr;
}

HRESULT CMIxReader::get_IndexFileName(BSTR* name) {
  return GuardedCall([&] { return BstrOut(indexFileName_, name); });
}

HRESULT CMIxReader::put_IndexFileName(BSTR name) {
  return GuardedCall([&] {
    reader_.reset();
    indexFileName_.clear();
    HRESULT hr = E_FAIL;
    reader_ = OpenMixFile(BstrToUtf8(name), &hr);
    // Stored after the open has succeeded, so a failure leaves the name empty as well as the
    // reader.
    if (reader_) indexFileName_ = BstrView(name);
    return hr;
  });
}

HRESULT CMIxReader::get_Version(int32_t* version) {
  if (!reader_) return E_FAIL;
  if (!version) return E_POINTER;
  *version = reader_->GetVersion();
  return S_OK;
}

HRESULT CMIxReader::get_MediaFileName(BSTR* name) {
  if (!reader_) return E_FAIL;
  return GuardedCall([&] { return BstrOut(reader_->GetMediaFileName(), name); });
}

HRESULT CMIxReader::get_MediaFileTypeCode(BSTR* code) {
  if (!reader_) return E_FAIL;
  return GuardedCall([&] { return BstrOut(reader_->GetMediaFileTypeCode(), code); });
}

HRESULT CMIxReader::get_IndexesCount(int32_t* count) {
  if (!reader_) return E_FAIL;
  if (!count) return E_POINTER;
  *count = static_cast<int32_t>(reader_->GetIndexViewCount());
  return S_OK;
}

HRESULT CMIxReader::get_Index(int32_t number, IMediaIndex** index) {
  if (!reader_) return E_FAIL;
  if (!index) return E_POINTER;
  // A negative number is a huge one, past every count; the caller's pointer
  // is left as it was.
  std::shared_ptr<const CIndexView> view = reader_->GetIndexView(static_cast<uint32_t>(number));
  // S_FALSE passes a FAILED test, so a caller has to compare with S_OK before using the pointer.
  if (!view) return S_FALSE;
  return GuardedCall([&] {
    *index = new CMediaIndex(this, std::move(view));  // with its first reference
    return S_OK;
  });
}

HRESULT CMIxReader::put_IndexFileList(SAFEARRAY* names) {
  if (!names) return E_POINTER;
  VARTYPE vt = VT_EMPTY;
  if (SafeArrayGetDim(names) != 1 || FAILED(SafeArrayGetVartype(names, &vt)) || vt != VT_BSTR) return E_INVALIDARG;
  reader_.reset();
  HRESULT hr = GuardedCall([&] { return OpenList(names); });
  // All the files or none: a list read in part is not the index asked for.
  if (FAILED(hr)) reader_.reset();
  return hr;
}

// The first file becomes the reader; each further one is merged into it.
HRESULT CMIxReader::OpenList(SAFEARRAY* names) {
  int32_t lower = 0, upper = -1;
  if (FAILED(SafeArrayGetLBound(names, 1, &lower)) || FAILED(SafeArrayGetUBound(names, 1, &upper))) return E_INVALIDARG;
  std::unique_ptr<CIndexReader> merged;
  // The counter is 64-bit because with an upper bound of 2147483647 the last increment would
  // overflow an int32_t.
  for (int64_t i = lower; i <= upper; ++i) {
    const int32_t index = static_cast<int32_t>(i);
    Bstr name;
    if (FAILED(SafeArrayGetElement(names, &index, name.Out()))) return E_FAIL;
    HRESULT hr = E_FAIL;
    std::unique_ptr<CIndexReader> reader = OpenMixFile(name.Utf8(), &hr);
    if (!reader) return E_FAIL;
    if (!merged) {
      merged = std::move(reader);
      continue;
    }
    hr = merged->Merge(*reader);
    if (FAILED(hr)) return hr;
  }
  // Reached once the whole list is opened and merged; an earlier return frees what was merged so
  // far.
  reader_ = std::move(merged);
  return S_OK;
}

HRESULT CMIxReader::FlushCommonIndexFile(BSTR, BSTR) { return E_NOTIMPL; }

HRESULT CreateMIxReader(REFIID riid, void** ppv) { return CreateComObject<CMIxReader>(riid, ppv); }
