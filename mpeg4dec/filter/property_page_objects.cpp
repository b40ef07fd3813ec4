/*
 * Builds the COM objects that wrap the Settings and About pages, with one template doing the work
 * for both factory functions and reporting the outcome through phr.
 */
#include "mpeg4dec/filter/property_page_objects.h"

#include <new>

#include "mpeg4dec/filter/pages/about_page.h"
#include "mpeg4dec/filter/pages/settings_page.h"

namespace mpeg4dec {
namespace {

template <class Page>
CUnknown* CreatePageObject(IUnknown* outer, HRESULT* phr) {
  if (!phr) return nullptr;
  CPropertyPageObject* object = nullptr;
  try {
    // The object owns its page. Running out of memory becomes E_OUTOFMEMORY here, so bad_alloc
    // does not reach the caller.
    object = new CPropertyPageObject(outer, std::make_unique<Page>());
  } catch (const std::bad_alloc&) {
    *phr = E_OUTOFMEMORY;
    return nullptr;
  }
  *phr = S_OK;
  return object;
}

}  // namespace

CPropertyPageObject::CPropertyPageObject(IUnknown* outer, std::unique_ptr<CBasePropertyPage> page)
    : CUnknown("CPropertyPageObject", outer), page_(std::move(page)) {}

CUnknown* CreateSettingsPageObject(IUnknown* outer, HRESULT* phr) {
  return CreatePageObject<CSettingsPropertyPage>(outer, phr);
}

CUnknown* CreateAboutPageObject(IUnknown* outer, HRESULT* phr) {
  return CreatePageObject<CAboutPropertyPage>(outer, phr);
}

}  // namespace mpeg4dec
