/*
 * Registers both page classes under their class ids, each with a factory that builds a new page on
 * every call.
 */
#include "mpeg4dec/filter/pages/register_pages.h"

#include "mpeg4dec/filter/pages/about_page.h"
#include "mpeg4dec/filter/pages/settings_page.h"
#include "platform/gui/property_frame.h"

void RegisterDecoderPropertyPages() {
  RegisterPropertyPage(CSettingsPropertyPage::kClsid, [] { return std::make_unique<CSettingsPropertyPage>(); });
  RegisterPropertyPage(CAboutPropertyPage::kClsid, [] { return std::make_unique<CAboutPropertyPage>(); });
}
