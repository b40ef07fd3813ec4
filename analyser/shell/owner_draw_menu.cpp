/*
 * Builds popup menus from the resource table and gives them their own look through one shared
 * style. LoadPopup creates the actions and then calls MakeOwnerDrawn, which sets the style on the
 * menu and its submenus. From then on Qt asks the style for sizes and painting, and the style
 * passes menu items to MeasureMenuItem and DrawMenuItem and leaves other controls to the base
 * style. The command id travels in the action's data, where CommandId finds it. A submenu added
 * later needs MakeOwnerDrawn again.
 */
#include "analyser/shell/owner_draw_menu.h"

#include <QApplication>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include "analyser/shell/menu_resources.h"
#include "platform/gui/qt_color.h"

using namespace owner_draw_menu;

// The height has a lower limit for small fonts; a separator has a fixed height whatever its text.
QSize MeasureMenuItem(QSize textSize, bool separator) {
  int width = kStripWidth + kTextInsetX + textSize.width();
  if (separator) return QSize(width, kSeparatorHeight);
  return QSize(width, std::max(textSize.height() + 2 * kTextInsetY, kMinItemHeight));
}

void FillGradient(QPainter& p, const QRect& r, COLORREF start, COLORREF end) {
  if (r.width() <= 0) return;
  auto component = [&](uint8_t s, uint8_t e, int c) {
    // Divides by the width, so the first column has the start colour and the last stops one step
    // before the end: from 200 to 100 over 10 columns, column 9 gets 110.
    return static_cast<int>(s + double(c) * (int(e) - int(s)) / r.width());
  };
  for (int c = 0; c < r.width(); ++c) {
    QColor colour(component(GetRValue(start), GetRValue(end), c), component(GetGValue(start), GetGValue(end), c),
                  component(GetBValue(start), GetBValue(end), c));
    p.fillRect(QRect(r.left() + c, r.top(), 1, r.height()), colour);
  }
}

void DrawMenuItem(QPainter& p, const QRect& r, const QString& text, const MenuItemLook& look, const QPalette& palette) {
  p.save();
  // The layers go from back to front: strip and background, selection, tick, text. A selection
  // covers the strip too, so the tick has to be drawn after it.
  FillGradient(p, QRect(r.left(), r.top(), kStripWidth, r.height()), kStripStart, kStripEnd);
  p.fillRect(QRect(r.left() + kStripWidth, r.top(), r.width() - kStripWidth, r.height()), ToQColor(kItemBack));
  if (look.separator) {
    int middle = r.top() + r.height() / 2;
    p.setPen(palette.color(QPalette::Mid));
    p.drawLine(r.left() + kStripWidth + kTextInsetX, middle, r.right(), middle);
    p.restore();
    return;
  }
  // A disabled item keeps its plain background under the mouse.
  if (look.selected && !look.grayed) {
    p.fillRect(r, ToQColor(kSelectedFrame));
    // Filling again one pixel further in leaves the first fill visible as a one-pixel frame.
    p.fillRect(r.adjusted(1, 1, -1, -1), ToQColor(kSelectedBack));
  }
  if (look.checked) {
    int x = r.left() + (kStripWidth - kCheckSize) / 2 + 1;
    // Uses the strip's width, not the row's height, so the tick keeps the same distance from the
    // top in taller rows.
    int y = r.top() + (kStripWidth - kCheckSize) / 2;
    p.setPen(QPen(Qt::black, 2));
    const QPoint tick[] = {{x + 1, y + 4}, {x + 3, y + 7}, {x + 8, y + 1}};
    p.drawPolyline(tick, 3);
  }
  p.setPen(look.grayed ? palette.color(QPalette::Disabled, QPalette::WindowText) : QColor(Qt::black));
  QRect textRect(QPoint(r.left() + kStripWidth + kTextInsetX, r.top() + kTextInsetY),
                 QPoint(r.right(), r.bottom() - kTextInsetY));
  // The tab and mnemonic flags must match those in sizeFromContents, or the measured width would
  // not fit the drawn text.
  p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextExpandTabs | Qt::TextShowMnemonic, text);
  p.restore();
}

namespace {

constexpr int kTrailingSpace = 12;

// Routes the drawing and measuring of menu items to the rules above.
class OwnerDrawMenuStyle final : public QProxyStyle {
 public:
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    if (element == CE_MenuItem) {
      if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
        MenuItemLook look;
        look.separator = item->menuItemType == QStyleOptionMenuItem::Separator;
        look.grayed = !(item->state & State_Enabled);
        // Relies on look.separator being set above: a separator is never shown as selected.
        look.selected = (item->state & State_Selected) && !look.separator;
        look.checked = item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;
        DrawMenuItem(*painter, item->rect, item->text, look, item->palette);
        return;
      }
    }
    // Space without items gets the item background, so it does not stand out from the rows.
    if (element == CE_MenuEmptyArea) {
      painter->fillRect(option->rect, ToQColor(kItemBack));
      return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element == PE_PanelMenu || element == PE_FrameMenu) {
      painter->save();
      // Only the panel is filled; for the frame just the outline is drawn and the inside is left
      // alone.
      if (element == PE_PanelMenu) painter->fillRect(option->rect, ToQColor(kItemBack));
      painter->setPen(option->palette.color(QPalette::Mid));
      // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's width and
      // height, hence the -1.
      painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
      painter->restore();
      return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }

  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    if (type == CT_MenuItem) {
      if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
        bool separator = item->menuItemType == QStyleOptionMenuItem::Separator;
        QSize text = item->fontMetrics.size(Qt::TextExpandTabs | Qt::TextShowMnemonic, item->text);
        // Room at the right, as the system menus leave, so that the longest
        // text does not touch the frame.
        return MeasureMenuItem(text, separator) + QSize(kTrailingSpace, 0);
      }
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
  }

  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    // Without margins the strip and the selection reach the frame, whose one pixel is the panel
    // width given below.
    if (metric == PM_MenuHMargin || metric == PM_MenuVMargin) return 0;
    if (metric == PM_MenuPanelWidth) return 1;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

// One style serves every owner-drawn menu; the application owns it, so a
// menu never outlives the style it draws with.
QStyle* MenuStyle() {
  // setStyle does not take ownership, hence the parent. The guarded pointer becomes null when the
  // application deletes the style, and a later call then makes a new one.
  static QPointer<OwnerDrawMenuStyle> style;
  if (!style) {
    style = new OwnerDrawMenuStyle;
    style->setParent(qApp);
  }
  return style;
}

void ApplyOwnerDraw(QMenu& menu) {
  menu.setStyle(MenuStyle());
  // A style set on a menu is not passed on to its submenus, so each is visited in turn.
  for (QAction* action : menu.actions())
    if (QMenu* sub = action->menu()) ApplyOwnerDraw(*sub);
}

}  // namespace

COwnerDrawMenu::COwnerDrawMenu(QWidget* owner) : QMenu(owner) {}

bool COwnerDrawMenu::LoadPopup(int menuId, QWidget* owner, int position) {
  auto items = FindMenuResource(menuId, position);
  // Checked before clear(), so an unknown menu leaves the present items in place.
  if (items.empty()) return false;
  clear();
  setObjectName(QStringLiteral("id_%1").arg(menuId));
  if (owner) setFont(owner->font());
  for (const MenuItemResource& item : items) {
    if (item.id == 0) {
      addSeparator();
      continue;
    }
    QAction* action = addAction(QString::fromUtf8(item.text));
    action->setData(item.id);
    action->setObjectName(QStringLiteral("id_%1").arg(item.id));
  }
  // Comes after the loop because it reaches only submenus that already exist.
  MakeOwnerDrawn();
  return true;
}

void COwnerDrawMenu::MakeOwnerDrawn() { ApplyOwnerDraw(*this); }

// Gives 0 for a null action, as when the menu is dismissed, and for a separator, which carries no
// data. 0 is therefore not usable as a command id.
int COwnerDrawMenu::CommandId(const QAction* action) { return action ? action->data().toInt() : 0; }
