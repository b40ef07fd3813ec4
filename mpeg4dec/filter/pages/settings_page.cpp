/*
 * Fills a parameter list on activation and carries its pending edits to the object's
 * IModuleConfig. Edits reach the parameters as they are made, so applying is one ApplyChanges call
 * and leaving a dirty page means discarding them. The list is rebuilt on each activation.
 */
#include "mpeg4dec/filter/pages/settings_page.h"

#include <QVBoxLayout>
#include <vector>

CSettingsPropertyPage::CSettingsPropertyPage() : CBasePropertyPage("Settings") {}

// The QPointer becomes null if the parent widget has already destroyed the list, so the delete is
// then harmless.
CSettingsPropertyPage::~CSettingsPropertyPage() { delete list_; }

HRESULT CSettingsPropertyPage::OnConnect(IUnknown* object) {
  config_.Reset();
  if (object) object->QueryInterface(IID_IModuleConfig, config_.ReleaseAndGetVoidAddress());
  return S_OK;
}

HRESULT CSettingsPropertyPage::OnDisconnect() {
  delete list_;
  if (config_ && IsDirty()) config_->DiscardChanges();
  return S_OK;
}

HRESULT CSettingsPropertyPage::OnActivate() {
  delete list_;
  list_ = new settings_page::CParamListView(Widget(), config_.Get());
  auto* layout = new QVBoxLayout(Widget());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_);
  // This runs for cancelled edits too, so the page can be dirty with nothing changed.
  list_->onEditEnded = [this] { SetDirty(); };
  if (!config_) return S_OK;

  int32_t count = 0;
  // The first call gets the count that sizes the array for the second.
  if (FAILED(config_->GetParamIDs(&count, nullptr)) || count <= 0) return S_OK;
  std::vector<GUID> ids(static_cast<size_t>(count));
  if (FAILED(config_->GetParamIDs(&count, ids.data()))) return S_OK;
  for (const GUID& id : ids) {
    ComPtr<IParamConfig> param;
    if (FAILED(config_->GetParamConfig(&id, param.ReleaseAndGetAddressOf()))) continue;
    BOOL visible = FALSE;
    if (SUCCEEDED(param->GetVisible(&visible)) && visible) list_->AddParam(param.Get());
  }
  return S_OK;
}

HRESULT CSettingsPropertyPage::OnApplyChanges() {
  if (!config_) return S_OK;
  Variant error;
  HRESULT hr = config_->ApplyChanges(&error);
  if (FAILED(hr)) {
    config_->DiscardChanges();
    if (list_) list_->Invalidate();
  }
  return hr;
}
