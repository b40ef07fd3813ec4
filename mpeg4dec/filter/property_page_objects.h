#pragma once
// The decoder's property pages as objects of its module: what the class
// factory makes for the Settings and About class IDs. (The property frame
// of a program makes its own pages through its page registry.)

#include <memory>

#include "platform/com/cunknown.h"
#include "platform/gui/property_page.h"

namespace mpeg4dec {

class CPropertyPageObject : public CUnknown {
 public:
  CPropertyPageObject(IUnknown* outer, std::unique_ptr<CBasePropertyPage> page);
  CBasePropertyPage* Page() const { return page_.get(); }

 private:
  std::unique_ptr<CBasePropertyPage> page_;
};

CUnknown* CreateSettingsPageObject(IUnknown* outer, HRESULT* phr);
CUnknown* CreateAboutPageObject(IUnknown* outer, HRESULT* phr);

}  // namespace mpeg4dec
