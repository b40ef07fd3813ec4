/*
 * Answers parameter calls for a decoder filter. The base class looks after the stored settings in
 * values_, while GetValue answers the record and the error count itself, from a callback and a
 * counter that the filter owns and that must outlive this object. Reference counting goes to the
 * owner, so holding this interface holds the filter.
 */
#include "outside/common/decoder_config.h"

#include <string>

namespace outside {
namespace {
constexpr uint32_t kParamsVersion = 1;
}

COutsideDecoderConfig::COutsideDecoderConfig(IUnknown* owner, const CLSID* classId, std::span<const GUID> settings,
                                             const GUID& recordParam, const std::atomic<uint32_t>* errors,
                                             RecordSource record)
    : CModuleConfigImpl(classId, kParamsVersion, &values_, ModuleConfig::UnknownParamAnswer::InvalidArg),
      owner_(owner),
      recordParam_(recordParam),
      errors_(errors),
      record_(std::move(record)) {
  using P = tagOutsideDecoderParams;
  static const char* const kNames[kMaxStoredSettings] = {"Setting 1", "Setting 2", "Setting 3", "Setting 4",
                                                         "Setting 5", "Setting 6", "Setting 7", "Setting 8"};
  // Settings past the eighth are left out, as kNames and values_.stored have eight places: of ten
  // GUIDs, the last two are not registered.
  for (size_t i = 0; i < settings.size() && i < kMaxStoredSettings; ++i) {
    Register(std::make_unique<ModuleConfig::CParamImpl<int32_t, VT_INT>>(this, &settings[i], false, kNames[i], true,
                                                                          &values_.stored[i], 0));
  }
  AddParam<VT_INT>(kDecodingErrorsParam, "Decoding errors", &P::errors, 0, Flags{true, true});
}

HRESULT COutsideDecoderConfig::GetValue(const GUID* id, VARIANT* value) {
  if (!id || !value) return E_POINTER;
  // The record's id is not registered in the constructor, so it is answered here before the base
  // class is asked.
  if (*id == recordParam_) {
    VariantInit(value);
    value->vt = VT_BYREF;
    value->byref = record_ ? const_cast<void*>(record_()) : nullptr;
    return S_OK;
  }
  // The count is read from the live atomic, which the decoding thread may be changing.
  if (*id == kDecodingErrorsParam) {
    VariantInit(value);
    value->vt = VT_INT;
    value->intVal = int32_t(errors_->load());
    return S_OK;
  }
  return CModuleConfigImpl::GetValue(id, value);
}

HRESULT COutsideDecoderConfig::CheckVersion() { return Version() == kParamsVersion ? S_OK : E_FAIL; }

HRESULT COutsideDecoderConfig::OnParamsChanged(int32_t count, const GUID* ids, VARIANT*) {
  CommitPending(count, ids);
  return S_OK;
}

}  // namespace outside
