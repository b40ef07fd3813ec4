#pragma once
// A popup menu in the analyser's own look: a grey gradient strip down the
// left side, light items, and a blue-grey selection with a dark frame. The
// item rules are free functions so that they can be checked on an image.

#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QSize>

#include "platform/gui/colorref.h"

namespace owner_draw_menu {
constexpr int kTextInsetX = 5;
constexpr int kTextInsetY = 3;
constexpr int kStripWidth = 20;
constexpr int kMinItemHeight = 20;
constexpr int kSeparatorHeight = 7;
constexpr int kCheckSize = 9;
constexpr COLORREF kStripStart = RGB(246, 245, 244);
constexpr COLORREF kStripEnd = RGB(213, 209, 201);
constexpr COLORREF kItemBack = RGB(249, 248, 247);
constexpr COLORREF kSelectedBack = RGB(182, 189, 210);
constexpr COLORREF kSelectedFrame = RGB(10, 36, 106);
}  // namespace owner_draw_menu

struct MenuItemLook {
  bool separator = false;
  bool selected = false;
  bool checked = false;
  bool grayed = false;
};

// Size of an item whose text measures textSize.
QSize MeasureMenuItem(QSize textSize, bool separator);
// Draws one item into r.
void DrawMenuItem(QPainter& p, const QRect& r, const QString& text, const MenuItemLook& look, const QPalette& palette);
// Column c of r gets start + c x (end - start) / width per component, truncated.
void FillGradient(QPainter& p, const QRect& r, COLORREF start, COLORREF end);

class COwnerDrawMenu : public QMenu {
  Q_OBJECT

 public:
  explicit COwnerDrawMenu(QWidget* owner = nullptr);

  // Fills the menu with popup `position` of menu resource `menuId` (measured
  // in the owner's font) and makes it owner-drawn; false for an unknown menu.
  bool LoadPopup(int menuId, QWidget* owner, int position);
  // Draws this menu and every submenu in the owner-drawn look.
  void MakeOwnerDrawn();
  // The command id of an item; 0 for separators and foreign actions.
  static int CommandId(const QAction* action);
};
