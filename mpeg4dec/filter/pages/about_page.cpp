/*
 * Draws a logo above four centred text lines and accepts only an object that answers for
 * IModuleConfig. AboutWidget creates empty labels from kLabels and places them on each resize,
 * while OnActivate finds them again by object name to set their text. The names in both places
 * must therefore agree, since a label that isn't found is skipped silently.
 */
#include "mpeg4dec/filter/pages/about_page.h"

#include <QImage>
#include <QLabel>
#include <QPainter>

#include "mpeg4dec/filter/pages/about_version.h"

// Resources of a static library are registered by hand.
static void InitLogoResource() { Q_INIT_RESOURCE(logo); }

namespace {

// Dialog units of the 8-point dialog font in pixels.
int DluX(int units) { return units * 3 / 2; }
// Integer division rounds down: the label at 70 units starts at 70 * 13 / 8 = 113 pixels.
int DluY(int units) { return units * 13 / 8; }

struct LabelPlace {
  const char* objectName;
  int y;       // dialog units
  int height;  // dialog units
};

constexpr LabelPlace kLabels[] = {{"id_-1", 70, 8}, {"id_1001", 79, 8}, {"id_1004", 114, 18}, {"id_1005", 136, 8}};

// Draws the logo centred with its top at kLogoTop, and keeps the centred
// text lines across the page's width.
class AboutWidget : public QWidget {
 public:
  explicit AboutWidget(QWidget* parent) : QWidget(parent), logo_(":/decoder/logo.png") {
    for (const LabelPlace& place : kLabels) {
      auto* label = new QLabel(this);
      label->setObjectName(place.objectName);
      label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (logo_.isNull()) return;
    QPainter painter(this);
    painter.drawImage(width() / 2 - logo_.width() / 2, CAboutPropertyPage::kLogoTop, logo_);
  }
  void resizeEvent(QResizeEvent*) override {
    // A page 420 pixels wide gives DluX(7) = 10, so each label starts at 10 and is 400 wide.
    for (const LabelPlace& place : kLabels)
      if (auto* label = findChild<QLabel*>(place.objectName))
        label->setGeometry(DluX(7), DluY(place.y), width() - 2 * DluX(7), DluY(place.height));
  }

 private:
  QImage logo_;
};

}  // namespace

// The resource has to be registered before CreateWidget runs, because AboutWidget loads the logo
// in its constructor; an image that fails to load stays null and paintEvent draws nothing.
CAboutPropertyPage::CAboutPropertyPage() : CBasePropertyPage("About") { InitLogoResource(); }

QString CAboutPropertyPage::VersionLine() {
  return QStringLiteral("Version: %1 (build %2)").arg(DECODER_VERSION, DECODER_BUILD_DATE);
}

HRESULT CAboutPropertyPage::OnConnect(IUnknown* object) {
  config_.Reset();
  if (!object) return E_POINTER;
  HRESULT hr = object->QueryInterface(IID_IModuleConfig, config_.ReleaseAndGetVoidAddress());
  // A query that succeeds but yields no pointer is refused as well.
  if (SUCCEEDED(hr) && !config_) return E_NOINTERFACE;
  return hr;
}

QWidget* CAboutPropertyPage::CreateWidget(QWidget* parent) { return new AboutWidget(parent); }

HRESULT CAboutPropertyPage::OnActivate() {
  auto set = [this](const char* name, const QString& text) {
    if (auto* label = Widget()->findChild<QLabel*>(name)) label->setText(text);
  };
  set("id_-1", "Corvantis Mpeg-4 Video Decoder");
  set("id_1001", VersionLine());
  set("id_1004", "MPEG-4 Part 2 and H.263 video decoder\nof the Veloran video-analysis suite");
  set("id_1005", "Veloran");
  return S_OK;
}
