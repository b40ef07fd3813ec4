#pragma once
// Parameter objects: a GUID, a display name, a committed value living in a
// field of the owner's parameter struct, a pending value and a default,
// optionally named values and a range. Clients see them as IParamConfig.

#include <atomic>
#include <cstdint>
#include <memory>

#include "moduleconfig/interfaces.h"
#include "moduleconfig/valid_values.h"

namespace ModuleConfig {

class CModuleConfig;

// What every value type shares. Reference counting: the owner's list holds
// the first reference; every further one (a client's) also holds the
// owning object, so a client's IParamConfig can never outlive the set.
class CBaseParam : public IParamConfig {
 public:
  CBaseParam(CModuleConfig* owner, const GUID* id, bool readOnly, const char* name, bool visible);
  CBaseParam(const CBaseParam&) = delete;
  CBaseParam& operator=(const CBaseParam&) = delete;
  // The owner deletes its parameters when it goes.
  virtual ~CBaseParam() = default;

  // IUnknown: only the object's identity is answered.
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT SetVisible(BOOL visible) override;
  HRESULT GetVisible(BOOL* visible) override;
  HRESULT GetParamID(GUID* id) override;
  HRESULT GetName(BSTR* name) override;
  HRESULT GetReadOnly(BOOL* readOnly) override;
  HRESULT GetInfo(VARIANT*, BSTR*, BSTR*, BOOL*, BOOL*) override { return E_NOTIMPL; }
  HRESULT GetRange(VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
  HRESULT GetValidValues(int32_t* count, VARIANT* values, BSTR* names) override;
  HRESULT GetValueName(VARIANT* value, BSTR* name) override;
  HRESULT GetValueByName(const OLECHAR* name, VARIANT* value) override;

  // Upper bound of the bytes the parameter takes in the saved image.
  virtual uint32_t GetPersistSize() const = 0;
  // Stores the pending value into the committed field (the owner does this
  // for the parameters its OnParamsChanged is given).
  virtual void TakePending() = 0;

  // For the owner.
  const GUID& Id() const { return *id_; }
  const char* DisplayName() const { return name_; }
  bool IsReadOnly() const { return readOnly_; }
  bool IsVisible() const { return visible_; }
  bool IsChanged() const { return changed_; }
  void ClearChanged() { changed_ = false; }
  // Restoring a saved visibility is no change of the user's.
  void RestoreVisible(bool visible) { visible_ = visible; }
  void AddValidValue(std::unique_ptr<CParamLimit> entry);
  void SetRange(std::unique_ptr<CParamRange> range) { range_ = std::move(range); }

 protected:
  // The checks before any store: E_POINTER, E_ACCESSDENIED, E_INVALIDARG
  // for a value outside the range.
  HRESULT CheckSettable(const VARIANT* value) const;
  // After a committed store: tells the owner; its success clears the
  // changed flag. The owner's failure (or exception, as E_FAIL) is returned.
  HRESULT NotifyCommitted();
  void MarkChanged() { changed_ = true; }

 private:
  CModuleConfig* owner_;
  const GUID* id_;
  bool changed_ = false;
  bool readOnly_;
  const char* name_;
  bool visible_;
  std::unique_ptr<CValidValues> values_;
  std::unique_ptr<CParamRange> range_;
  std::atomic<ULONG> refs_{1};
};

// A numeric parameter: T is int32_t (VT_I4, VT_INT), uint32_t (VT_UI4) or
// uint8_t (VT_UI1).
template <class T, VARTYPE VT>
class CParamImpl : public CBaseParam {
 public:
  // The struct field takes the default.
  CParamImpl(CModuleConfig* owner, const GUID* id, bool readOnly, const char* name, bool visible, T* committed,
             T defaultValue)
      : CBaseParam(owner, id, readOnly, name, visible), committed_(committed), default_(defaultValue) {
    *committed_ = defaultValue;
    pending_ = *committed_;
  }

  HRESULT SetValue(const VARIANT* value, BOOL commit) override {
    HRESULT hr = CheckSettable(value);
    if (FAILED(hr)) return hr;
    T x{};
    HRESULT converted = ToValue<T, VT>(*value, &x);
    if (FAILED(converted)) return converted;
    if (commit) {
      *committed_ = x;
      pending_ = x;
      hr = NotifyCommitted();
      return FAILED(hr) ? hr : converted;
    }
    pending_ = x;
    MarkChanged();
    return converted;
  }
  HRESULT GetValue(VARIANT* value, BOOL committed) override {
    if (!value) return E_POINTER;
    VariantValue<T, VT>::Write(value, committed || IsReadOnly() ? *committed_ : pending_);
    return S_OK;
  }
  HRESULT GetDefaultValue(VARIANT* value) override {
    if (!value) return E_POINTER;
    VariantValue<T, VT>::Write(value, default_);
    return S_OK;
  }
  uint32_t GetPersistSize() const override { return 36; }
  void TakePending() override {
    if (!IsReadOnly()) *committed_ = pending_;
  }

  // Builders used while the owner registers its table.
  CParamImpl& AddValidValue(const char* name, T value) {
    CBaseParam::AddValidValue(std::make_unique<CLimitImpl<T, VT>>(name, value));
    return *this;
  }
  CParamImpl& SetRange(T minimum, T maximum) {
    CBaseParam::SetRange(std::make_unique<CRangeImpl<T, VT>>(minimum, maximum));
    return *this;
  }

 private:
  T* committed_;
  T pending_{};
  T default_;
};

// A text parameter whose committed value is a UTF-16 buffer of the owner's
// struct. The buffer's capacity (in characters, terminator included) is
// given, so that a text that does not fit is refused rather than written
// past the buffer. Named values and ranges do not apply to texts.
class CTextParam : public CBaseParam {
 public:
  // The buffer is not written; the pending value starts as the default.
  CTextParam(CModuleConfig* owner, const GUID* id, bool readOnly, const char* name, bool visible,
             OLECHAR* committed, uint32_t capacity, const char* defaultText);

  HRESULT SetValue(const VARIANT* value, BOOL commit) override;
  HRESULT GetValue(VARIANT* value, BOOL committed) override;
  HRESULT GetDefaultValue(VARIANT* value) override;
  HRESULT GetValidValues(int32_t*, VARIANT*, BSTR*) override { return E_NOTIMPL; }
  uint32_t GetPersistSize() const override;
  void TakePending() override;

 private:
  uint32_t CommittedLength() const;

  OLECHAR* committed_;
  uint32_t capacity_;
  Bstr pending_;
  Bstr default_;
};

}  // namespace ModuleConfig
