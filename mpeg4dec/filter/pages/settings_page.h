#pragma once
// The Settings page: lists every visible parameter of an object's
// IModuleConfig with its value, edits values in place as pending changes,
// and applies them all at once.

#include <QPointer>

#include "moduleconfig/interfaces.h"
#include "mpeg4dec/filter/pages/param_list_view.h"
#include "platform/com/com_ptr.h"
#include "platform/gui/property_page.h"

class CSettingsPropertyPage : public CBasePropertyPage {
 public:
  static constexpr CLSID kClsid = MakeGuid("{78A09728-E250-47CE-A383-0AADAA9359E2}");

  CSettingsPropertyPage();
  ~CSettingsPropertyPage() override;

  // The list while the page is active.
  settings_page::CParamListView* List() const { return list_; }

 protected:
  // Any object connects; one without IModuleConfig shows an empty list.
  HRESULT OnConnect(IUnknown* object) override;
  // Drops the list; unapplied edits are discarded.
  HRESULT OnDisconnect() override;
  HRESULT OnActivate() override;
  // A failed apply discards every pending change, redraws the list from the
  // values in effect and returns the failure.
  HRESULT OnApplyChanges() override;

 private:
  ComPtr<IModuleConfig> config_;
  QPointer<settings_page::CParamListView> list_;
};
