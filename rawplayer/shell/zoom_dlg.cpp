/*
 * Shows a small patch of pixels enlarged, with the sample values written over it. A caller fills
 * the patch through Patch() and then calls Repaint(), which rewrites the caption and the 3 × 3
 * image and asks the area for an update. The area paints the numbers straight from the patch, so a
 * patch changed without Repaint() can show new numbers over old colours.
 */
#include "rawplayer/shell/zoom_dlg.h"

#include <QCheckBox>
#include <QPainter>
#include <QVBoxLayout>

#include "platform/gui/control_id.h"
#include "platform/gui/zoomable_view.h"

namespace {

constexpr int kCell = 40;
// Three cells take 120 pixels; the rest leaves room for the closing grid line at 120.
constexpr int kAreaSide = 124;

}  // namespace

// The drawing area: the cells scaled up through the view, the numbers and
// the lines painted over them.
class CDlgZoom::Area : public gui::ZoomableView {
 public:
  explicit Area(CDlgZoom* owner) : gui::ZoomableView(owner), owner_(owner) {}

 protected:
  void PaintOver(QPainter& painter) override {
    const ZoomPatch& p = owner_->patch_;
    if (owner_->NumbersShown()) {
      QFont font(QStringLiteral("DejaVu Sans Mono"));
      font.setPixelSize(14);
      painter.setFont(font);
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
          const uint8_t* rgb = p.rgb[i * 3 + j];
          const uint8_t* yuv = p.yuv[i * 3 + j];
          // The numbers take the inverse of the cell's colour: black on a white cell, white on a
          // black one.
          painter.setPen(QColor(255 - rgb[0], 255 - rgb[1], 255 - rgb[2]));
          for (int k = 0; k < 3; ++k)
            painter.drawText(QRect(kCell * j + 10, kCell * i + 12 * k, kCell, 14), Qt::AlignLeft | Qt::AlignTop,
                             QStringLiteral("%1").arg(yuv[k], 3, 10, QLatin1Char('0')));
        }
      }
    }
    painter.setPen(QPen(Qt::black, 0));
    // The end is included, so four lines are drawn each way: at 0, 40, 80 and 120.
    for (int at = 0; at <= 3 * kCell; at += kCell) {
      painter.drawLine(at, 0, at, 3 * kCell);
      painter.drawLine(0, at, 3 * kCell, at);
    }
    // Four short strokes cut the corners of the centre cell, which spans 40 to 80 both ways.
    painter.drawLine(45, 40, 40, 45);
    painter.drawLine(75, 40, 80, 45);
    painter.drawLine(45, 80, 40, 75);
    painter.drawLine(75, 80, 80, 75);
  }

 private:
  CDlgZoom* owner_;
};

QString ZoomCaption(int kind, const ZoomPatch& patch) {
  // A kind outside 0..2 is captioned "src" rather than indexing past the table.
  static const char* const kKinds[] = {"src", "org", "res"};
  return QStringLiteral("(%1) %2x%3 (%4)")
      .arg(QLatin1String(kKinds[kind >= 0 && kind < 3 ? kind : 0]))
      .arg(patch.x)
      .arg(patch.y)
      .arg(patch.frozen ? QLatin1Char('*') : QLatin1Char('_'));
}

CDlgZoom::CDlgZoom(int kind, QWidget* parent)
    : QDialog(parent, Qt::Tool), kind_(kind), cells_(3, 3, QImage::Format_RGB32) {
  gui::Named(this, 160);
  // A tool window: shown without taking the focus from the picture.
  setAttribute(Qt::WA_ShowWithoutActivating);
  area_ = gui::Named(new Area(this), 1093);
  area_->setFixedSize(kAreaSide, kAreaSide);
  area_->SetScale(kCell);
  // The view gets the address of the member image; Repaint() later changes its pixels in place and
  // does not publish again.
  area_->Publish(&cells_);
  numbers_ = gui::Named(new QCheckBox(QStringLiteral("numbers"), this), 1090);
  numbers_->setChecked(true);
  connect(numbers_, &QCheckBox::clicked, this, [this] { Repaint(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(area_);
  layout->addWidget(numbers_);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // A new QImage has undefined pixels; this fills them from the zeroed patch.
  Repaint();
}

bool CDlgZoom::NumbersShown() const { return numbers_->isChecked(); }
QWidget* CDlgZoom::DrawingArea() const { return area_; }

void CDlgZoom::Repaint() {
  setWindowTitle(ZoomCaption(kind_, patch_));
  for (int i = 0; i < 9; ++i) {
    const uint8_t* c = patch_.rgb[i];
    // Cell 5 lands in column 2, row 1.
    cells_.setPixel(i % 3, i / 3, qRgb(c[0], c[1], c[2]));
  }
  area_->update();
}
