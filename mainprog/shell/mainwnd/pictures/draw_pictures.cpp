// Draws the main dialog's pictures into PNG files, the ones compiled into
// Pelisk as a resource. Not part of the build: run it by hand after changing
// a picture and commit the PNGs it writes.
//
//   g++ -std=c++20 -fPIC draw_pictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/draw_pictures
//   QT_QPA_PLATFORM=offscreen /tmp/draw_pictures mainprog/shell/mainwnd/pictures

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <cstdio>

namespace {

// The toolbar commands the glyphs stand for (the dialog's command ids).
enum Command {
  kOpen,
  kSaveIndex,
  kBitrateLinesDrop,
  kColourSpaceDrop,
  kZoomDrop,
  kInfo,
  kSliceBoundaries,
  kPartitions,
  kMotionVectors,
  kQuantizer,
  kMbTypes,
  kMbSize,
};

constexpr int kButtonSize = 16;

QPixmap Blank(int w, int h) {
  QPixmap pixmap(w, h);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

void Triangle(QPainter& p, double x, double y, double w, double h, bool right) {
  QPolygonF shape;
  if (right) shape << QPointF(x, y) << QPointF(x + w, y + h / 2) << QPointF(x, y + h);
  else shape << QPointF(x + w, y) << QPointF(x, y + h / 2) << QPointF(x + w, y + h);
  p.drawPolygon(shape);
}

// A letter on a rounded square of the colour of its frame type.
QPixmap Letter(const QString& text, QColor fill) {
  QPixmap pixmap = Blank(24, 24);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(fill.darker(150));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(0.5, 0.5, 23, 23), 4, 4);
  QFont font = p.font();
  font.setBold(true);
  font.setPixelSize(15);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, text);
  return pixmap;
}

// Small glyphs for the toolbar: a sign drawn in one colour.
QPixmap Glyph(int id) {
  QPixmap pixmap = Blank(16, 15);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 60, 110), 1.2));
  p.setBrush(Qt::NoBrush);
  switch (id) {
    case kOpen:  // a folder
      p.setBrush(QColor(240, 200, 90));
      p.drawRect(QRectF(1.5, 4.5, 13, 9));
      p.drawRect(QRectF(1.5, 2.5, 5, 2));
      break;
    case kSaveIndex:  // a disk
      p.setBrush(QColor(90, 120, 190));
      p.drawRect(QRectF(1.5, 1.5, 13, 12));
      p.fillRect(QRectF(4, 2, 8, 4), Qt::white);
      break;
    case kBitrateLinesDrop:  // bars with a line over them
      p.fillRect(QRectF(2, 8, 3, 6), QColor(60, 160, 60));
      p.fillRect(QRectF(6, 5, 3, 9), QColor(200, 50, 50));
      p.fillRect(QRectF(10, 9, 3, 5), QColor(60, 60, 200));
      p.drawLine(QPointF(1, 6), QPointF(15, 3));
      break;
    case kColourSpaceDrop:  // three planes
      p.setBrush(QColor(220, 220, 220));
      p.drawRect(QRectF(1.5, 1.5, 8, 8));
      p.setBrush(QColor(90, 140, 230));
      p.drawRect(QRectF(4.5, 4.5, 8, 8));
      p.setBrush(QColor(230, 90, 90));
      p.drawRect(QRectF(7.5, 6.5, 7, 7));
      break;
    case kZoomDrop:  // a magnifier
      p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
      p.drawLine(QPointF(9, 9), QPointF(14.5, 14));
      break;
    case kInfo:  // an "i"
      p.setBrush(QColor(40, 60, 110));
      p.drawEllipse(QRectF(7, 1.5, 2, 2));
      p.drawRect(QRectF(7, 5.5, 2, 8));
      break;
    default: {  // the overlays: a macroblock grid with the overlay's sign
      p.setPen(QPen(QColor(150, 150, 150), 1));
      for (int v = 1; v < 16; v += 5) {
        p.drawLine(v, 0, v, 15);
        p.drawLine(0, v, 16, v);
      }
      p.setPen(QPen(QColor(200, 40, 40), 1.5));
      if (id == kSliceBoundaries) p.drawLine(QPointF(0, 8), QPointF(16, 8));
      if (id == kPartitions) p.drawRect(QRectF(3.5, 3.5, 5, 5));
      if (id == kMotionVectors) p.drawLine(QPointF(3, 12), QPointF(13, 3));
      if (id == kQuantizer) p.fillRect(QRectF(6, 6, 5, 5), QColor(200, 40, 40));
      if (id == kMbTypes) p.fillRect(QRectF(1, 1, 5, 5), QColor(40, 160, 40));
      if (id == kMbSize) p.fillRect(QRectF(11, 11, 5, 4), QColor(40, 40, 200));
      break;
    }
  }
  return pixmap;
}

// Film perforations along the top and bottom of `frame`, bars of the
// three picture types rising inside it.
void FilmWithChart(QPainter& p, const QRectF& frame) {
  const double unit = frame.width() / 16;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(45, 45, 55));
  p.drawRoundedRect(frame, unit, unit);
  p.setBrush(QColor(235, 235, 235));
  for (double x = frame.left() + unit; x < frame.right() - unit; x += 3 * unit) {
    p.drawRect(QRectF(x, frame.top() + unit * 0.5, unit * 1.5, unit));
    p.drawRect(QRectF(x, frame.bottom() - unit * 1.5, unit * 1.5, unit));
  }
  const QColor types[] = {QColor(200, 40, 40), QColor(40, 70, 200), QColor(40, 70, 200), QColor(40, 150, 40)};
  const double heights[] = {0.85, 0.3, 0.4, 0.6};
  const double inner = frame.height() - 4 * unit;
  for (int i = 0; i < 4; ++i) {
    const double h = inner * heights[i];
    p.setBrush(types[i]);
    p.drawRect(QRectF(frame.left() + unit * (2 + 3.2 * i), frame.bottom() - 2 * unit - h, unit * 2.4, h));
  }
}



QPixmap ProgramPicture(int size) {
  QPixmap pixmap = Blank(size, size);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  FilmWithChart(p, QRectF(0, 0, size, size));
  return pixmap;
}

// Transparent, so the dialog's own background shows through.
QPixmap AboutPicture() {
  QPixmap pixmap = Blank(160, 64);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  FilmWithChart(p, QRectF(4, 4, 56, 56));
  QFont font = p.font();
  font.setBold(true);
  font.setPixelSize(22);
  p.setFont(font);
  p.setPen(QColor(45, 45, 55));
  p.drawText(QRect(68, 4, 90, 56), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Pelisk"));
  return pixmap;
}

QPixmap ButtonPicture(int resource) {
  QPixmap pixmap = Blank(kButtonSize, kButtonSize);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(30, 30, 30));
  switch (resource) {
    case 146:  // next: a bar then a triangle
      p.drawRect(QRectF(3, 3, 2, 10));
      Triangle(p, 6, 3, 7, 10, true);
      break;
    case 147:  // previous
      Triangle(p, 3, 3, 7, 10, false);
      p.drawRect(QRectF(11, 3, 2, 10));
      break;
    case 148:  // play
      Triangle(p, 4, 2, 9, 12, true);
      break;
    case 149:  // pause
      p.drawRect(QRectF(4, 3, 3, 10));
      p.drawRect(QRectF(9, 3, 3, 10));
      break;
    case 158:  // first frame
      p.drawRect(QRectF(2, 3, 2, 10));
      Triangle(p, 4, 3, 5, 10, false);
      Triangle(p, 9, 3, 5, 10, false);
      break;
    case 159:  // last frame
      Triangle(p, 2, 3, 5, 10, true);
      Triangle(p, 7, 3, 5, 10, true);
      p.drawRect(QRectF(12, 3, 2, 10));
      break;
    default:
      break;
  }
  return pixmap;
}

// The picture of no frame; the I, P and B pictures are drawn by the program
// in the chart colours of its settings.
QPixmap NoFramePicture() { return Letter(QString(), QColor(190, 190, 190)); }

bool Save(const QPixmap& pixmap, const QString& folder, const QString& name) {
  const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
  if (pixmap.save(path, "PNG")) return true;
  std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_pictures FOLDER\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  bool ok = true;
  for (int resource : {146, 147, 148, 149, 158, 159})
    ok &= Save(ButtonPicture(resource), folder, QStringLiteral("button_%1").arg(resource));
  ok &= Save(NoFramePicture(), folder, QStringLiteral("frame_type_134"));
  const std::pair<Command, const char*> toolbar[] = {
      {kOpen, "open"},
      {kSaveIndex, "save_index"},
      {kBitrateLinesDrop, "bitrate_lines"},
      {kColourSpaceDrop, "colour_space"},
      {kZoomDrop, "zoom"},
      {kInfo, "info"},
      {kSliceBoundaries, "slice_boundaries"},
      {kPartitions, "partitions"},
      {kMotionVectors, "motion_vectors"},
      {kQuantizer, "quantizer"},
      {kMbTypes, "mb_types"},
      {kMbSize, "mb_size"},
  };
  for (const auto& [id, name] : toolbar)
    ok &= Save(Glyph(id), folder, QStringLiteral("tool_") + QLatin1String(name));
  for (int size : {16, 32}) ok &= Save(ProgramPicture(size), folder, QStringLiteral("program_%1").arg(size));
  ok &= Save(AboutPicture(), folder, QStringLiteral("about"));
  return ok ? 0 : 1;
}
