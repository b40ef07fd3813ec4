/*
 * Hands one index entry to COM clients: getters check their out-pointers, then answer from the
 * entry view this object owns, with 64-bit values split into two 32-bit halves.
 */
#include "indexreader/index_entry.h"

namespace {

HRESULT Always(int32_t* valid) {
  if (!valid) return E_POINTER;
  *valid = 1;
  return S_OK;
}

// Shifts the value as unsigned, so negative values split by their bit pattern: -2 gives highWord
// -1 and lowWord -2. A client that joins the halves must take lowWord as unsigned.
HRESULT Halves(int64_t value, int32_t* highWord, int32_t* lowWord) {
  if (!highWord || !lowWord) return E_POINTER;
  const uint64_t bits = static_cast<uint64_t>(value);
  *highWord = static_cast<int32_t>(static_cast<uint32_t>(bits >> 32));
  *lowWord = static_cast<int32_t>(static_cast<uint32_t>(bits));
  return S_OK;
}

}  // namespace

void* CIndexEntry::QueryExtra(REFIID riid) {
  if (riid == IID_IDispatch) return static_cast<IIndexEntry*>(this);
  return nullptr;
}

HRESULT CIndexEntry::get_IsTimeValid(int32_t* valid) { return Always(valid); }
HRESULT CIndexEntry::get_IsNumberValid(int32_t* valid) { return Always(valid); }
HRESULT CIndexEntry::get_IsOffsetValid(int32_t* valid) { return Always(valid); }

HRESULT CIndexEntry::GetTime(int32_t* highWord, int32_t* lowWord) {
  return Halves(entry_->GetTime(), highWord, lowWord);
}

HRESULT CIndexEntry::GetOffset(int32_t* highWord, int32_t* lowWord) {
  return Halves(entry_->GetOffset(), highWord, lowWord);
}

HRESULT CIndexEntry::get_Number(int32_t* number) {
  if (!number) return E_POINTER;
  *number = entry_->GetNumber();
  return S_OK;
}

HRESULT CIndexEntry::get_TypeCode(BSTR* code) {
  if (!code) return E_POINTER;
  const char16_t* type = entry_->GetTypeCode();
  // A code the view doesn't recognise is still a success; a null BSTR reads as an empty string.
  if (!type) {
    *code = nullptr;
    return S_OK;
  }
  return BstrOut(type, code);
}
