#pragma once
// The main dialog's list of syntax elements: a custom-drawn widget whose own
// rectangle is the view. It keeps the row slots, scrolling and hit tests of
// ElementViewGeometry (all public, for the main dialog) and adds the
// drawing, the hand cursor over headers that open, the open/close animation
// of a clicked header, the wheel and the popup menu of a right click.

#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "analyser/shell/element_view_geometry.h"
#include "analyser/shell/kind_pictures.h"

class CElementStore;
class COwnerDrawMenu;

class CElementView : public QWidget, public ElementViewGeometry {
  Q_OBJECT

 public:
  // The store may be null (nothing is shown); it must outlive the view.
  explicit CElementView(CElementStore* store, QWidget* parent = nullptr);
  ~CElementView() override;

  // Lays the rows out at once and draws them at the next paint event.
  void Paint() override;
  void LoadKindPictures() { pictures_.Load(); }

  // The popup menu (menu 160) shown by a right click on a header.
  COwnerDrawMenu* PopupMenu() const { return menu_; }
  // The point of the last right click that showed the menu.
  QPoint PopupPoint() const { return popupPoint_; }

 signals:
  // The view moved or changed height by itself (wheel, an animation tick):
  // the scroll bar needs updating.
  void positionChanged();
  // An item of the popup menu was chosen; element is the one under the
  // popup point (-1 when none is there any more).
  void menuCommand(int commandId, qint64 element);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void UpdateCursor(QPoint point);
  void SyncViewSize() { SetViewSize(width(), height()); }
  void OnAnimationTimer();

  std::unique_ptr<ElementSource> storeSource_;
  KindPictures pictures_;
  QTimer animationTimer_;
  COwnerDrawMenu* menu_;
  QPoint popupPoint_;
};
