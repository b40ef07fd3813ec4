#pragma once
// The zoom window of one picture window: the 3 × 3 pixels around the mouse
// in their colours, 40 pixels a cell, with their Y, U, V values.

#include <QDialog>
#include <QImage>

#include "rawplayer/shell/zoom_patch.h"

class QCheckBox;
namespace gui {
class ZoomableView;
}

enum PictureKind : int { kKindSource = 0, kKindOriginal = 1, kKindResult = 2 };

class CDlgZoom : public QDialog {
 public:
  CDlgZoom(int kind, QWidget* parent);

  ZoomPatch& Patch() { return patch_; }
  const ZoomPatch& Patch() const { return patch_; }
  // Repaints from the patch: the caption, the cells and the numbers.
  void Repaint();
  bool NumbersShown() const;
  QWidget* DrawingArea() const;

 private:
  class Area;

  int kind_;
  ZoomPatch patch_;
  QImage cells_;  // 3 × 3 pixels in the cells' colours
  Area* area_;
  QCheckBox* numbers_;
};

// "(src) 10x20 (*)": the picture's kind, the centre and the frozen mark.
QString ZoomCaption(int kind, const ZoomPatch& patch);
