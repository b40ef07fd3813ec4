/*
 * Presents one stream descriptor to COM clients. Most getters copy a field of the header that the
 * view decoded when it was made, so they don't touch the file bytes again. Entries and the
 * extension block are fetched through the view on request, and an entry object keeps this index
 * alive as its owner.
 */
#include "indexreader/media_index.h"

#include <algorithm>

#include "indexreader/ansi_text.h"
#include "indexreader/index_entry.h"
#include "platform/com/cunknown.h"

namespace {

// Narrows to the signed 32 bits of the interface: an unsigned field above INT32_MAX comes out
// negative, so a stored 0xFFFFFFFF reads as -1.
HRESULT Put(int64_t value, int32_t* out) {
  if (!out) return E_POINTER;
  *out = static_cast<int32_t>(value);
  return S_OK;
}

}  // namespace

void* CMediaIndex::QueryExtra(REFIID riid) {
  if (riid == IID_IDispatch) return static_cast<IMediaIndex*>(this);
  return nullptr;
}

// Takes no lock and ignores its argument; the view already keeps the data in memory for as long as
// this object lives.
HRESULT CMediaIndex::LockIndex(int32_t) { return S_OK; }

HRESULT CMediaIndex::get_Version(int32_t* version) { return Put(Header().version, version); }

HRESULT CMediaIndex::get_IndexTypeCode(BSTR* code) {
  // The array size is the limit because a type code that fills the array has no NUL.
  return GuardedCall([&] { return BstrOut(ToWide(Header().typeCode.data(), Header().typeCode.size()), code); });
}

HRESULT CMediaIndex::get_EntryStructGuid(BSTR* guid) {
  return GuardedCall([&] {
    const std::string text = GuidToString(Header().entryGuid);
    // GUID text is plain ASCII, so widening it character by character gives correct UTF-16.
    return BstrOut(std::u16string(text.begin(), text.end()), guid);
  });
}

// This and the other flag getters return the masked bit itself, so callers should test for nonzero
// and not for 1.
HRESULT CMediaIndex::get_IsProgramNumValid(int32_t* valid) {
  return Put(Header().flags & MpegMIX::MIX_INDEX_HEADER::kHasProgram, valid);
}
HRESULT CMediaIndex::get_ProgramNum(int32_t* number) { return Put(Header().programNumber, number); }
HRESULT CMediaIndex::get_IsPIDValid(int32_t* valid) {
  return Put(Header().flags & MpegMIX::MIX_INDEX_HEADER::kHasPid, valid);
}
HRESULT CMediaIndex::get_PID(int32_t* pid) { return Put(Header().pid, pid); }
HRESULT CMediaIndex::get_IsStreamIdValid(int32_t* valid) {
  return Put(Header().flags & MpegMIX::MIX_INDEX_HEADER::kHasStreamId, valid);
}
HRESULT CMediaIndex::get_Streamid(int32_t* id) { return Put(Header().streamId, id); }
HRESULT CMediaIndex::get_IsSubStreamIdVlaid(int32_t* valid) {
  return Put(Header().flags & MpegMIX::MIX_INDEX_HEADER::kHasSubStreamId, valid);
}
HRESULT CMediaIndex::get_SubStreamId(int32_t* id) { return Put(Header().subStreamId, id); }
HRESULT CMediaIndex::get_EntriesCount(int32_t* count) { return Put(Header().entryCount, count); }

HRESULT CMediaIndex::get_Entry(int32_t number, IIndexEntry** entry) {
  if (!entry) return E_POINTER;
  return GuardedCall([&] {
    // A negative number is a huge one, past every count.
    std::unique_ptr<CEntryView> view = view_->CreateEntryView(static_cast<uint32_t>(number));
    if (!view) return E_INVALIDARG;
    *entry = new CIndexEntry(this, std::move(view));  // with its first reference
    return S_OK;
  });
}

// Serves both to ask for the length and to fetch the block. With a 10-byte block, a null buffer or
// a *size of 4 copies nothing, sets *size to 10 and returns S_FALSE; a second call with 10 bytes
// of room gets the data and S_OK.
HRESULT CMediaIndex::GetExtensionData(int32_t* size, BYTE* buffer) {
  if (!size) return E_POINTER;
  uint32_t length = 0;
  const uint8_t* block = view_->GetExtension(&length);
  // A block longer than a 32-bit size can tell cannot be handed out.
  if (!block || length > INT32_MAX) return E_FAIL;
  // Has to be worked out before *size is overwritten with the block's length. The sign test keeps
  // a negative size from turning into a huge capacity.
  const bool fits = buffer && *size >= 0 && static_cast<uint32_t>(*size) >= length;
  if (fits) std::copy_n(block, length, buffer);
  *size = static_cast<int32_t>(length);
  return fits ? S_OK : S_FALSE;
}
