#pragma once
// The About page: the decoder's logo, name and version.

#include "moduleconfig/interfaces.h"
#include "platform/com/com_ptr.h"
#include "platform/gui/property_page.h"

class CAboutPropertyPage : public CBasePropertyPage {
 public:
  static constexpr CLSID kClsid = MakeGuid("{FC31293E-3239-4C12-8FC6-B2B09F62FA3F}");
  // The logo's top edge, in pixels below the page's top.
  static constexpr int kLogoTop = 5;

  CAboutPropertyPage();

  // "Version: a.b.c (build yyyy/mm/dd)".
  static QString VersionLine();

 protected:
  // Only an object with IModuleConfig can show the page: the query's
  // failure is returned.
  HRESULT OnConnect(IUnknown* object) override;
  HRESULT OnActivate() override;
  QWidget* CreateWidget(QWidget* parent) override;

 private:
  ComPtr<IModuleConfig> config_;
};
