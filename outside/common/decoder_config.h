#pragma once
// The parameter set of an outside decoder, through IModuleConfig: settings
// a caller may store (kept, with no effect on decoding), a read-only count
// of libavcodec's decoding errors, and the GUID of the per-picture record,
// which answers S_OK with the record's address as VT_BYREF (a full-width
// pointer; null before the first picture). The record is read-only.

#include <atomic>
#include <functional>
#include <span>

#include "moduleconfig/module_config.h"

namespace outside {

// Decoding errors since the input connected (VT_INT, read-only).
constexpr GUID kDecodingErrorsParam = MakeGuid("{2699FC3A-59A2-4610-98DA-568D36B2EB5F}");
constexpr size_t kMaxStoredSettings = 8;

struct tagOutsideDecoderParams {
  int32_t stored[kMaxStoredSettings];
  int32_t errors;
};

class COutsideDecoderConfig : public ModuleConfig::CModuleConfigImpl<tagOutsideDecoderParams> {
 public:
  // `settings` (at most kMaxStoredSettings) are VT_INT values, default 0.
  using RecordSource = std::function<const void*()>;
  COutsideDecoderConfig(IUnknown* owner, const CLSID* classId, std::span<const GUID> settings,
                        const GUID& recordParam, const std::atomic<uint32_t>* errors, RecordSource record);

  HRESULT QueryInterface(REFIID riid, void** ppv) override { return owner_->QueryInterface(riid, ppv); }
  ULONG AddRef() override { return owner_->AddRef(); }
  ULONG Release() override { return owner_->Release(); }

  HRESULT GetValue(const GUID* id, VARIANT* value) override;
  HRESULT CheckVersion() override;
  // Stores the pending values; always S_OK.
  HRESULT OnParamsChanged(int32_t count, const GUID* ids, VARIANT* error) override;

 private:
  IUnknown* owner_;
  tagOutsideDecoderParams values_{};
  GUID recordParam_;
  const std::atomic<uint32_t>* errors_;
  RecordSource record_;
};

}  // namespace outside
