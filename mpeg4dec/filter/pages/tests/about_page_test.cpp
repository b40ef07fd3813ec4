/*
 * Opens the About page in a real frame and checks its texts and the logo's position in a rendered
 * image, then checks which objects the page accepts. The logo is located by colour in a grab of
 * the page, so the position tests cover what was painted rather than the arithmetic alone.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTabWidget>

#include "moduleconfig/tests/helpers.h"
#include "mpeg4dec/filter/pages/tests/page_test_support.h"

namespace pages_test {
namespace {

using namespace moduleconfig_test;

// The box around the logo's opaque blue pixels in a grab of the page.
QRect LogoBox(const QImage& shot) {
  QRect box;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      QColor c = shot.pixelColor(x, y);
      // White fails on red and black fails on blue, so text and a light background stay out of the
      // box.
      if (c.blue() > 150 && c.red() < 90 && c.blue() - c.red() > 100) box |= QRect(x, y, 1, 1);
    }
  return box;
}

TEST(AboutPage, ShowsNameVersionAndTheCentredLogo) {
  // Declared before the frame, the set is destroyed after it.
  Owned<DecoderSet> set;
  auto frame = OpenFrame(set.set);
  ASSERT_EQ(frame->Tabs()->count(), 2);
  EXPECT_EQ(frame->Tabs()->tabText(1), "About");
  frame->Tabs()->setCurrentIndex(1);
  QApplication::processEvents();
  QWidget* page = frame->Page(1)->Widget();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->findChild<QLabel*>("id_-1")->text(), "Corvantis Mpeg-4 Video Decoder");
  EXPECT_EQ(page->findChild<QLabel*>("id_1001")->text(), "Version: 1.1.8636 (build 2006/12/02)");
  EXPECT_FALSE(page->findChild<QLabel*>("id_1004")->text().isEmpty());
  SaveShot(frame.get(), "about-page.png");

  // The second width shows that the logo is centred again after a resize.
  for (int width : {page->width(), 600}) {
    page->resize(width, page->height());
    QImage shot = page->grab().toImage();
    QRect logo = LogoBox(shot);
    ASSERT_FALSE(logo.isEmpty());
    EXPECT_EQ(logo.top(), CAboutPropertyPage::kLogoTop) << "width " << width;
    EXPECT_EQ(logo.height(), 96);
    // The rounded corners leave the outermost columns partly transparent.
    EXPECT_NEAR(logo.left(), width / 2 - 197 / 2, 2) << "width " << width;
    // QRect's right edge is inclusive, hence 196 for a logo 197 wide: at width 600 it spans 300 -
    // 98 = 202 to 398.
    EXPECT_NEAR(logo.right(), width / 2 - 197 / 2 + 196, 2) << "width " << width;
  }
}

class PlainObject : public ComObject<IUnknown> {};

TEST(AboutPage, RefusesAnObjectWithoutConfiguration) {
  RegisterDecoderPropertyPages();
  auto page = CreatePropertyPage(CAboutPropertyPage::kClsid);
  ASSERT_NE(page, nullptr);
  ComPtr<IUnknown> object;
  object.Attach(new PlainObject());
  IUnknown* objects[] = {object.Get()};
  EXPECT_EQ(page->SetObjects(1, objects), E_NOINTERFACE);
  Owned<DecoderSet> set;
  // The same page must accept a suitable object after having refused one.
  objects[0] = static_cast<IModuleConfig*>(set.set);
  EXPECT_EQ(page->SetObjects(1, objects), S_OK);
  PROPPAGEINFO info;
  ASSERT_EQ(page->GetPageInfo(&info), S_OK);
  EXPECT_EQ(info.title, "About");
  // The page was declared before the set and outlives it, so it is disconnected here while the set
  // still exists.
  page->SetObjects(0, nullptr);
}

}  // namespace
}  // namespace pages_test
