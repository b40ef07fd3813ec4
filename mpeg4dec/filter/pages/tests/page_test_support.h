#pragma once
// A property frame showing the decoder's pages for a test set, made visible
// and active so that focus and key handling behave as on a desktop.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>

#include "moduleconfig/tests/test_sets.h"
#include "mpeg4dec/filter/pages/about_page.h"
#include "mpeg4dec/filter/pages/register_pages.h"
#include "mpeg4dec/filter/pages/settings_page.h"
#include "platform/gui/property_frame.h"

namespace pages_test {

inline std::unique_ptr<PropertyFrame> OpenFrame(IUnknown* object, std::vector<CLSID> pages = {
                                                                      CSettingsPropertyPage::kClsid,
                                                                      CAboutPropertyPage::kClsid}) {
  RegisterDecoderPropertyPages();
  auto frame = std::make_unique<PropertyFrame>(nullptr, "Corvantis Mpeg-4 Video Decoder Properties", object, pages);
  frame->resize(420, 340);
  frame->show();
  frame->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  return frame;
}

// Where screenshots go for review: $VELORAN_SHOTS_DIR, when set.
inline void SaveShot(QWidget* widget, const char* name) {
  QByteArray dir = qgetenv("VELORAN_SHOTS_DIR");
  if (!dir.isEmpty()) widget->grab().save(QString::fromUtf8(dir) + "/" + name);
}

}  // namespace pages_test
