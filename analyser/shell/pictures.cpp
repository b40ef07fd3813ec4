/*
 * Paints small icons at run time and picks the style's standard icons for the tool buttons. The
 * program icon and the About pictures share one strip painter, which divides a square page into
 * equal bars coloured from a fixed list of kinds. The magnifier is drawn on its own, and nothing
 * is kept between calls.
 */
#include "analyser/shell/pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include "analyser/shell/kind_pictures.h"
#include "platform/gui/qt_color.h"

namespace {

// Kinds whose picture colours the program's pictures use, from the MPEG-2
// video headers to the H.264 slices.
constexpr int kPictureKinds[] = {5, 3, 4, 7, 8, 9};

// The remainder lets callers count past the list: n = 6 gives the first colour again. n must not
// be negative.
QColor KindColour(int n) { return ToQColor(KindPictureColour(kPictureKinds[n % 6])); }

// Header strips fading from white to the kind colours, on a grey-framed page.
QPixmap Strips(int size, int firstColour, int strips) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(QColor(200, 200, 200));
  p.setBrush(Qt::white);
  p.drawRect(0, 0, size - 1, size - 1);
  // A gap lies above, between and below the strips, so strips + 1 gaps come off the height, and
  // pixels lost in the division stay at the bottom. Size 32 with 4 strips gives gap 3 and height
  // (32 - 15) / 4 = 4.
  const int gap = size / 16 + 1;
  const int height = (size - gap * (strips + 1)) / strips;
  for (int i = 0; i < strips; ++i) {
    QRect strip(gap, gap + i * (height + gap), size - 2 * gap, height);
    QLinearGradient gradient(strip.topLeft(), strip.topRight());
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, KindColour(firstColour + i));
    p.fillRect(strip, gradient);
  }
  return pixmap;
}

}  // namespace

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 32, 48}) icon.addPixmap(Strips(size, 0, 4));
  return icon;
}

QIcon ButtonPicture(int id, const QStyle* style) {
  QStyle::StandardPixmap picture = QStyle::SP_FileIcon;
  switch (id) {
    case 1004: picture = QStyle::SP_DialogOpenButton; break;
    case 1006: picture = QStyle::SP_DialogSaveButton; break;
    case 1030: picture = QStyle::SP_BrowserReload; break;
    case 1009: picture = QStyle::SP_FileDialogDetailedView; break;
    case 1029: picture = QStyle::SP_FileDialogContentsView; break;
    case 1031: picture = QStyle::SP_FileIcon; break;
    case 1032: picture = QStyle::SP_MediaSeekForward; break;
    case 1005: picture = QStyle::SP_DialogCloseButton; break;
    default: break;
  }
  return style->standardIcon(picture);
}

QIcon ZoomPicture(bool zoomIn) {
  QPixmap pixmap(24, 24);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(60, 60, 60), 2));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(2, 2, 14, 14));
  p.drawLine(QPointF(14, 14), QPointF(21, 21));
  p.drawLine(QPointF(6, 9), QPointF(12, 9));
  if (zoomIn) p.drawLine(QPointF(9, 6), QPointF(9, 12));
  return QIcon(pixmap);
}

// n sets both the first colour and the number of strips: picture 5 has 1 + 5 % 3 = 3 strips, the
// last two wrapping to the start of the colours.
QIcon AboutPicture(int n) { return QIcon(Strips(32, n, 1 + n % 3)); }
