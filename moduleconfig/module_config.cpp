/*
 * Keeps a filter's registered parameters and moves changes through them in two steps. A value set
 * by GUID first waits as pending inside its parameter. Apply, discard and reset then share one
 * routine, which gathers the parameters concerned, passes their ids to the owner's hook and, on
 * success, clears their changed flags and tells the sinks. The hook can call CommitPending to copy
 * the pending values into the owner's struct.
 */
#include "moduleconfig/module_config.h"

#include <algorithm>
#include <new>

namespace ModuleConfig {

CModuleConfig::CModuleConfig(const CLSID* classId, uint32_t version, UnknownParamAnswer unknownParam)
    : classId_(classId), version_(version), unknownParam_(unknownParam) {}

CModuleConfig::~CModuleConfig() = default;

// Searches in registration order, so of two parameters with one GUID the first is found. A null id
// counts as not found.
CBaseParam* CModuleConfig::Find(const GUID* id) const {
  if (!id) return nullptr;
  for (const auto& p : params_)
    if (p->Id() == *id) return p.get();
  return nullptr;
}

HRESULT CModuleConfig::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = classId_ ? *classId_ : GUID_NULL;
  return S_OK;
}

HRESULT CModuleConfig::SetValue(const GUID* id, const VARIANT* value) {
  if (!id || !value) return E_POINTER;
  CBaseParam* p = Find(id);
  if (!p) return unknownParam_ == UnknownParamAnswer::Unexpected ? E_UNEXPECTED : E_INVALIDARG;
  return p->SetValue(value, FALSE);
}

HRESULT CModuleConfig::GetValue(const GUID* id, VARIANT* value) {
  if (!id || !value) return E_POINTER;
  // An unknown id thus leaves a valid VT_EMPTY behind. VariantInit frees nothing, so the VARIANT
  // must own nothing on entry.
  VariantInit(value);
  CBaseParam* p = Find(id);
  if (!p) return E_INVALIDARG;
  return p->GetValue(value, TRUE);
}

HRESULT CModuleConfig::GetParamConfig(const GUID* id, IParamConfig** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  CBaseParam* p = Find(id);
  if (!p) return E_INVALIDARG;
  p->AddRef();
  *out = p;
  return S_OK;
}

HRESULT CModuleConfig::HasParam(const GUID* id) {
  if (!id) return E_POINTER;
  return Find(id) ? S_OK : S_FALSE;
}

HRESULT CModuleConfig::GetParamIDs(int32_t* count, GUID* ids) {
  if (!count) return E_POINTER;
  int32_t n = static_cast<int32_t>(params_.size());
  if (!ids || *count < n) {
    *count = n;
    return S_FALSE;
  }
  for (int32_t i = 0; i < n; ++i) ids[i] = params_[i]->Id();
  *count = n;
  return S_OK;
}

// RunFrame passes ids.data(), which may be null when nothing was collected, hence the test of ids.
// Changed flags stay set here; RunFrame clears them after the owner succeeds.
void CModuleConfig::CommitPending(int32_t count, const GUID* ids) {
  for (int32_t i = 0; ids && i < count; ++i)
    if (CBaseParam* p = Find(&ids[i])) p->TakePending();
}

HRESULT CModuleConfig::ResetToDefaults() { return RunFrame(Frame::Reset, nullptr); }
HRESULT CModuleConfig::ApplyChanges(VARIANT* error) { return RunFrame(Frame::Apply, error); }
HRESULT CModuleConfig::DiscardChanges() { return RunFrame(Frame::Discard, nullptr); }

// Collects the parameters the frame concerns, lets the owner put them into
// effect, then clears their changed flags and tells the sinks. A failing
// owner leaves everything pending, so the next apply lists the same ones.
HRESULT CModuleConfig::RunFrame(Frame frame, VARIANT* error) {
  std::vector<GUID> ids;
  std::vector<CBaseParam*> collected;
  try {
    ids.reserve(params_.size());
    collected.reserve(params_.size());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  HRESULT status = E_UNEXPECTED;
  try {
    for (const auto& p : params_) {
      // In these cases continue leaves the parameter out of both lists, while break only ends the
      // switch and lets it be collected.
      switch (frame) {
        case Frame::Reset: {
          if (p->IsReadOnly()) continue;
          Variant value;
          status = p->GetDefaultValue(&value);
          if (FAILED(status)) continue;
          status = p->SetValue(&value, FALSE);
          if (FAILED(status)) continue;
          break;
        }
        case Frame::Apply:
          if (!p->IsChanged() && !p->IsReadOnly()) continue;
          break;
        case Frame::Discard:
          if (!p->IsChanged()) continue;
          if (!p->IsReadOnly()) {
            Variant value;
            if (SUCCEEDED(p->GetValue(&value, TRUE))) p->SetValue(&value, FALSE);
          }
          break;
      }
      collected.push_back(p.get());
      ids.push_back(p->Id());
    }
    int32_t count = static_cast<int32_t>(ids.size());
    status = OnParamsChanged(count, ids.data(), error);
    if (FAILED(status)) return status;
    // Cleared before the sinks run, so a sink that calls ApplyChanges itself does not collect the
    // same changes again.
    for (CBaseParam* p : collected) p->ClearChanged();
    // A copy, so that a sink removing itself does not disturb the walk.
    std::vector<IModuleConfigSink*> sinks = sinks_;
    for (IModuleConfigSink* sink : sinks)
      if (sink) sink->OnModuleConfigChanged(count, ids.data());
    return S_OK;
  } catch (...) {
    // An owner that throws during an apply leaves status at its initial E_UNEXPECTED, which is
    // returned. After the owner has succeeded, status is a success code, so E_FAIL replaces it.
    return FAILED(status) ? status : E_FAIL;
  }
}

HRESULT CModuleConfig::AddNotifySink(IModuleConfigSink* sink) {
  try {
    sinks_.push_back(sink);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CModuleConfig::RemoveNotifySink(IModuleConfigSink* sink) {
  // Drops each registration of this pointer, so a sink added twice needs one call. An unknown sink
  // also gets S_OK.
  std::erase(sinks_, sink);
  return S_OK;
}

}  // namespace ModuleConfig
