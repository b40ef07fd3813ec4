/*
 * Supplies the program's icons and pictures, most of them PNG files from the Qt resources and some
 * painted on demand. The public functions map a resource number or command id to a file name, and
 * Load fetches it. An unknown button or command gives an empty icon, while an unknown frame type
 * gives a stock picture.
 */
#include "mainprog/shell/mainwnd/pictures.h"

#include <QPainter>
#include <QString>

#include "mainprog/shell/maindlg/command_ids.h"
#include "platform/gui/qt_color.h"

// Outside any namespace, as Qt's resource initialiser must be; a static
// library's resources are only linked in when something calls it.
static void InitPicturesResource() { Q_INIT_RESOURCE(pictures); }

namespace {

using namespace pelisk_cmd;

QPixmap Load(const QString& name) {
  // The static initialiser runs once, on the first call, so the resources are registered before
  // any picture is looked up.
  static const bool ready = (InitPicturesResource(), true);
  (void)ready;
  return QPixmap(QStringLiteral(":/pelisk/") + name + QStringLiteral(".png"));
}

const char* ToolbarPictureName(int id) {
  switch (id) {
    case kOpen: return "tool_open";
    case kSaveIndex: return "tool_save_index";
    case kBitrateLinesDrop: return "tool_bitrate_lines";
    case kColourSpaceDrop: return "tool_colour_space";
    case kZoomDrop: return "tool_zoom";
    case kInfo: return "tool_info";
    case kSliceBoundaries: return "tool_slice_boundaries";
    case kPartitions: return "tool_partitions";
    case kMotionVectors: return "tool_motion_vectors";
    case kQuantizer: return "tool_quantizer";
    case kMbTypes: return "tool_mb_types";
    case kMbSize: return "tool_mb_size";
    default: return nullptr;
  }
}

// Guards against asking for a file that does not exist: only these six numbers have a button
// picture.
bool IsButtonResource(int resource) {
  return (resource >= 146 && resource <= 149) || resource == 158 || resource == 159;
}

}  // namespace

QIcon ButtonIcon(int resource) {
  if (!IsButtonResource(resource)) return QIcon();
  return QIcon(Load(QStringLiteral("button_%1").arg(resource)));
}

QIcon ToolbarIcon(int id) {
  const char* name = ToolbarPictureName(id);
  return name ? QIcon(Load(QLatin1String(name))) : QIcon();
}

QPixmap FrameTypePicture(int resource, const ChartBarColors& colours) {
  const COLORREF fills[] = {colours.m_clrIFrame, colours.m_clrPFrame, colours.m_clrBFrame, kUnknownTypeColour};
  // Numbers 131, 132, 133 and 135 are painted below; 134 and anything out of range use the stored
  // picture.
  if (resource < 131 || resource > 135 || resource == 134) return Load(QStringLiteral("frame_type_134"));
  // The type's letter in white on a rounded square of its chart colour.
  QPixmap pixmap(24, 24);
  // A new pixmap has undefined contents, and the corners outside the rounded square must stay
  // clear.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Number 134 is left out of the sequence, so 131 to 133 map to slots 0 to 2 and 135 to slot 3.
  // The slot picks both the colour and the letter: 132 gives slot 1, the P colour and the letter
  // P.
  const int slot = resource == 135 ? 3 : resource - 131;
  const QColor fill = ToQColor(fills[slot]);
  p.setPen(fill.darker(150));
  p.setBrush(fill);
  // The half-pixel inset centres the one-pixel outline on the outermost pixels, which keeps it
  // sharp and inside the 24 by 24 picture.
  p.drawRoundedRect(QRectF(0.5, 0.5, 23, 23), 4, 4);
  QFont font = p.font();
  font.setBold(true);
  font.setPixelSize(15);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, QString(QLatin1Char("IPB?"[slot])));
  return pixmap;
}

QIcon ProgramIcon() {
  QIcon icon;
  // Both sizes go into one icon, so Qt can pick the one that suits the place instead of scaling.
  for (int size : {16, 32}) icon.addPixmap(Load(QStringLiteral("program_%1").arg(size)));
  return icon;
}

QPixmap AboutPicture() { return Load(QStringLiteral("about")); }
