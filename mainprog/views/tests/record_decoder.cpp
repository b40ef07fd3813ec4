/*
 * Plays a decoder whose configuration interface hands out a prepared VARIANT. A test fills value
 * and answer, the code under test calls GetValue, and asked tells how often it did.
 */
#include "mainprog/views/tests/record_decoder.h"

#include "platform/com/variant.h"

namespace view_test {

RecordDecoder::RecordDecoder(const GUID& param, bool withConfig)
    : CBaseFilter("record decoder", nullptr, &lock_, GUID{}), param_(param), withConfig_(withConfig) {
  VariantInit(&value);
}

HRESULT RecordDecoder::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_IModuleConfig) {
    // Refused here, without asking the base class, so that a test can show a filter lacking the
    // interface.
    if (!withConfig_) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    return GetInterface(static_cast<IModuleConfig*>(this), ppv);
  }
  return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

// Only the address is kept: the record stays the caller's and must outlive its use.
void RecordDecoder::GiveAddress(const void* record) {
  VariantInit(&value);
  value.vt = VT_BYREF;
  value.byref = const_cast<void*>(record);
}

HRESULT RecordDecoder::GetValue(const GUID* id, VARIANT* out) {
  // Counted before the checks, so rejected and failing calls count too.
  ++asked;
  if (!id || *id != param_) return E_INVALIDARG;
  // A failure leaves out untouched; a success code such as S_FALSE still delivers the value.
  if (FAILED(answer)) return answer;
  *out = value;
  return answer;
}

}  // namespace view_test
