/*
 * Implements what the parameters of a set have in common, and the text parameter. Each parameter
 * lives inside its owner and forwards reference counting to it. A setter first passes the shared
 * check for null, read-only and range, then either stores a pending value and marks the change, or
 * writes the owner's struct and notifies the owner at once. Named values are searched from the
 * last entry back.
 */
#include "moduleconfig/param.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "moduleconfig/module_config.h"
#include "platform/text/utf.h"

namespace ModuleConfig {

CBaseParam::CBaseParam(CModuleConfig* owner, const GUID* id, bool readOnly, const char* name, bool visible)
    : owner_(owner), id_(id), readOnly_(readOnly), name_(name), visible_(visible) {}

HRESULT CBaseParam::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid != IID_IUnknown) return E_NOINTERFACE;
  *ppv = static_cast<IUnknown*>(this);
  AddRef();
  return S_OK;
}

// The parameter's own count only supplies the return value and never deletes anything. The
// reference that matters is the one taken on the owner, so AddRef and Release must stay paired on
// both.
ULONG CBaseParam::AddRef() {
  ULONG n = refs_.fetch_add(1, std::memory_order_relaxed) + 1;
  owner_->AddRef();
  return n;
}

ULONG CBaseParam::Release() {
  ULONG n = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  // Last, since it may destroy the owner and with it this parameter.
  owner_->Release();
  return n;
}

HRESULT CBaseParam::SetVisible(BOOL visible) {
  visible_ = visible != 0;
  // A change of visibility alone is enough for the next ApplyChanges to list this parameter.
  changed_ = true;
  return S_OK;
}

HRESULT CBaseParam::GetVisible(BOOL* visible) {
  if (!visible) return E_POINTER;
  *visible = visible_;
  return S_OK;
}

HRESULT CBaseParam::GetParamID(GUID* id) {
  if (!id) return E_POINTER;
  *id = *id_;
  return S_OK;
}

HRESULT CBaseParam::GetName(BSTR* name) {
  if (!name) return E_POINTER;
  *name = BstrFromUtf8(name_ ? name_ : "");
  return S_OK;
}

HRESULT CBaseParam::GetReadOnly(BOOL* readOnly) {
  if (!readOnly) return E_POINTER;
  *readOnly = readOnly_;
  return S_OK;
}

HRESULT CBaseParam::GetValidValues(int32_t* count, VARIANT* values, BSTR* names) {
  if (!count) return E_POINTER;
  if (!values_) {
    *count = 0;
    return E_UNEXPECTED;
  }
  int32_t available = values_->GetCount();
  if (!values && !names) {
    *count = available;
    return S_FALSE;
  }
  // The caller's count is trusted no further than the entries there are.
  int32_t n = std::clamp(*count, 0, available);
  for (int32_t i = 0; i < n; ++i) {
    const CParamLimit* entry = values_->GetAt(i);
    if (!entry) {
      n = i;
      break;
    }
    entry->GetValueAndName(values ? &values[i] : nullptr, names ? &names[i] : nullptr);
  }
  *count = n;
  return S_OK;
}

HRESULT CBaseParam::GetValueName(VARIANT* value, BSTR* name) {
  if (!values_) return E_UNEXPECTED;
  if (!value) return E_POINTER;
  for (int32_t i = values_->GetCount() - 1; i >= 0; --i) {
    const CParamLimit* entry = values_->GetAt(i);
    if (entry && entry->IsEqual(*value)) {
      // A caller may pass a null name just to learn whether the value has one.
      if (name) entry->GetValueAndName(nullptr, name);
      return S_OK;
    }
  }
  return E_UNEXPECTED;
}

HRESULT CBaseParam::GetValueByName(const OLECHAR* name, VARIANT* value) {
  if (!values_) return E_UNEXPECTED;
  if (!name) return E_POINTER;
  std::u16string_view wanted(name);
  for (int32_t i = values_->GetCount() - 1; i >= 0; --i) {
    const CParamLimit* entry = values_->GetAt(i);
    if (entry && Utf8ToUtf16(entry->Name()) == wanted) {
      if (value) entry->GetValueAndName(value, nullptr);
      return S_OK;
    }
  }
  return E_UNEXPECTED;
}

void CBaseParam::AddValidValue(std::unique_ptr<CParamLimit> entry) {
  if (!values_) values_ = std::make_unique<CValidValues>();
  values_->Add(std::move(entry));
}

HRESULT CBaseParam::CheckSettable(const VARIANT* value) const {
  if (!value) return E_POINTER;
  if (readOnly_) return E_ACCESSDENIED;
  if (range_ && !range_->IsInRange(*value)) return E_INVALIDARG;
  return S_OK;
}

// Reports a single committed parameter to the owner. An exception from the owner becomes E_FAIL,
// and on failure the changed flag keeps its state.
HRESULT CBaseParam::NotifyCommitted() {
  HRESULT hr = E_FAIL;
  try {
    hr = owner_->OnParamsChanged(1, id_, nullptr);
  } catch (...) {
    hr = E_FAIL;
  }
  if (SUCCEEDED(hr)) changed_ = false;
  return hr;
}

// The pending text starts as the default. The committed buffer belongs to the owner's struct and
// is not written here.
CTextParam::CTextParam(CModuleConfig* owner, const GUID* id, bool readOnly, const char* name, bool visible,
                       OLECHAR* committed, uint32_t capacity, const char* defaultText)
    : CBaseParam(owner, id, readOnly, name, visible),
      committed_(committed),
      capacity_(capacity),
      pending_(defaultText ? defaultText : ""),
      default_(defaultText ? defaultText : "") {}

uint32_t CTextParam::CommittedLength() const {
  // The capacity bounds the scan, so a buffer without a terminator is not read past its end.
  uint32_t n = 0;
  while (n < capacity_ && committed_[n]) ++n;
  return n;
}

HRESULT CTextParam::SetValue(const VARIANT* value, BOOL commit) {
  HRESULT hr = CheckSettable(value);
  if (FAILED(hr)) return hr;
  if (value->vt != VT_BSTR) return E_FAIL;
  uint32_t length = SysStringLen(value->bstrVal);
  // An empty text is accepted but changes nothing, neither the pending nor the committed one.
  if (length == 0) return S_OK;
  // One place is kept for the terminator: a buffer of 16 takes 15 characters and refuses 16. The
  // 64-bit sum cannot wrap for a very large length.
  if (uint64_t(length) + 1 > capacity_) return E_INVALIDARG;
  if (commit) {
    std::memcpy(committed_, value->bstrVal, length * sizeof(OLECHAR));
    committed_[length] = 0;
    // The pending text must match before the owner is told: if its hook calls CommitPending,
    // TakePending copies the pending text over the buffer and would otherwise bring back the old
    // one.
    pending_.Attach(SysAllocStringLen(committed_, length));
    return NotifyCommitted();
  }
  pending_.Attach(SysAllocStringLen(value->bstrVal, length));
  MarkChanged();
  // S_FALSE says that the value is only pending. It still passes the FAILED tests in RunFrame, so
  // a reset collects the parameter.
  return S_FALSE;
}

HRESULT CTextParam::GetValue(VARIANT* value, BOOL committed) {
  if (!value) return E_POINTER;
  value->vt = VT_BSTR;
  value->bstrVal = committed || IsReadOnly() ? SysAllocStringLen(committed_, CommittedLength())
                                             : SysAllocStringLen(pending_.Get(), pending_.Length());
  return S_OK;
}

HRESULT CTextParam::GetDefaultValue(VARIANT* value) {
  if (!value) return E_POINTER;
  value->vt = VT_BSTR;
  value->bstrVal = SysAllocStringLen(default_.Get(), default_.Length());
  return S_OK;
}

void CTextParam::TakePending() {
  uint32_t length = pending_.Length();
  // Pending texts are checked against the capacity when set.
  if (IsReadOnly() || length == 0 || uint64_t(length) + 1 > capacity_) return;
  std::memcpy(committed_, pending_.Get(), length * sizeof(OLECHAR));
  committed_[length] = 0;
}

uint32_t CTextParam::GetPersistSize() const { return 40 + CommittedLength(); }

}  // namespace ModuleConfig
