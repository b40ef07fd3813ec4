/*
 * Carries a property page through its states: connected to an object, active with a widget, dirty
 * or clean. The public methods check the state, call the matching hook and record the outcome.
 * Changes between dirty and clean made by SetDirty and Apply are passed on to the site, if one is
 * set.
 */
#include "platform/gui/property_page.h"

CBasePropertyPage::CBasePropertyPage(QString title, QSize size) : title_(std::move(title)), size_(size) {}

CBasePropertyPage::~CBasePropertyPage() { delete widget_; }

HRESULT CBasePropertyPage::SetPageSite(IPropertyPageSite* site) {
  site_ = site;
  return S_OK;
}

HRESULT CBasePropertyPage::SetObjects(ULONG count, IUnknown** objects) {
  if (count && !objects) return E_POINTER;
  if (connected_) {
    connected_ = false;
    OnDisconnect();
    // Edits not yet applied are dropped along with the old object.
    dirty_ = false;
  }
  if (!count) return S_OK;
  HRESULT hr = OnConnect(objects[0]);
  connected_ = SUCCEEDED(hr);
  return hr;
}

HRESULT CBasePropertyPage::Activate(QWidget* parent) {
  if (widget_) return E_UNEXPECTED;
  widget_ = CreateWidget(parent);
  if (!widget_) return E_OUTOFMEMORY;
  widget_->resize(size_);
  HRESULT hr = OnActivate();
  if (FAILED(hr)) {
    delete widget_;
    widget_ = nullptr;
  }
  return hr;
}

HRESULT CBasePropertyPage::Deactivate() {
  if (!widget_) return S_OK;
  HRESULT hr = OnDeactivate();
  delete widget_;
  widget_ = nullptr;
  return hr;
}

HRESULT CBasePropertyPage::Apply() {
  if (!dirty_) return S_OK;
  HRESULT hr = OnApplyChanges();
  if (SUCCEEDED(hr)) {
    // Cleared before the site is told, because PropertyFrame responds by calling IsPageDirty.
    dirty_ = false;
    if (site_) site_->OnStatusChange(PROPPAGESTATUS_CLEAN);
  }
  return hr;
}

HRESULT CBasePropertyPage::IsPageDirty() { return dirty_ ? S_OK : S_FALSE; }

HRESULT CBasePropertyPage::GetPageInfo(PROPPAGEINFO* info) {
  if (!info) return E_POINTER;
  info->title = title_;
  info->size = size_;
  return S_OK;
}

void CBasePropertyPage::SetDirty() {
  dirty_ = true;
  if (site_) site_->OnStatusChange(PROPPAGESTATUS_DIRTY);
}
