#pragma once
// A decoder for the codec views' tests: its IModuleConfig answers one
// parameter, the address of whatever record a test gives it (VT_BYREF), or
// whatever VARIANT and result the test sets.

#include "moduleconfig/interfaces.h"
#include "platform/dshow/filter.h"

namespace view_test {

class RecordDecoder : public CBaseFilter, public IModuleConfig {
 public:
  // `param`: the parameter that answers the record; without `withConfig`
  // the decoder has no IModuleConfig.
  explicit RecordDecoder(const GUID& param, bool withConfig = true);
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
  int GetPinCount() override { return 0; }
  CBasePin* GetPin(int) override { return nullptr; }

  // The record handed out as VT_BYREF (null: a null address).
  void GiveAddress(const void* record);
  VARIANT value{};
  HRESULT answer = S_OK;
  int asked = 0;

  HRESULT GetValue(const GUID* id, VARIANT* out) override;
  HRESULT SetValue(const GUID*, const VARIANT*) override { return E_NOTIMPL; }
  HRESULT GetParamConfig(const GUID*, IParamConfig**) override { return E_NOTIMPL; }
  HRESULT HasParam(const GUID*) override { return E_NOTIMPL; }
  HRESULT ResetToDefaults() override { return E_NOTIMPL; }
  HRESULT GetParamIDs(int32_t*, GUID*) override { return E_NOTIMPL; }
  HRESULT ApplyChanges(VARIANT*) override { return E_NOTIMPL; }
  HRESULT DiscardChanges() override { return E_NOTIMPL; }
  HRESULT SaveToRegistry(HKEY, const OLECHAR*, BOOL) override { return E_NOTIMPL; }
  HRESULT LoadFromRegistry(HKEY, const OLECHAR*, BOOL) override { return E_NOTIMPL; }
  HRESULT AddNotifySink(IModuleConfigSink*) override { return E_NOTIMPL; }
  HRESULT RemoveNotifySink(IModuleConfigSink*) override { return E_NOTIMPL; }
  HRESULT GetClassID(CLSID* clsid) override { return CBaseFilter::GetClassID(clsid); }
  HRESULT IsDirty() override { return S_FALSE; }
  HRESULT Load(IStream*) override { return E_NOTIMPL; }
  HRESULT Save(IStream*, BOOL) override { return E_NOTIMPL; }
  HRESULT GetSizeMax(uint64_t*) override { return E_NOTIMPL; }

 private:
  CCritSec lock_;
  GUID param_;
  bool withConfig_;
};

}  // namespace view_test
