/*
 * Edits the view and statistics settings of the main dialog and shows what lies under the mouse.
 * User input goes straight to the views or the document, which hold the state; Refresh copies it
 * back into the controls. The combo indices are themselves the stored values, so the order of the
 * items matters. MouseReport only reads that state and fills the position, sample and cell fields.
 */
#include "rawplayer/shell/common_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include "platform/gui/control_id.h"
#include "rawplayer/shell/main_dlg.h"
#include "rawplayer/shell/render_window.h"

namespace {

QComboBox* Combo(QWidget* parent, int id, const QStringList& items) {
  auto* combo = gui::Named(new QComboBox(parent), id);
  combo->addItems(items);
  return combo;
}

// Pads with zeros to three digits: 7 gives "007".
QString Sample(int value) { return QStringLiteral("%1").arg(value, 3, 10, QLatin1Char('0')); }

}  // namespace

CDlgCommon::CDlgCommon(CQorvDlg* main, QWidget* parent) : QWidget(parent), main_(main) {
  gui::Named(this, 135);
  // The index of a step is its exponent: "x8" stands at 3, and 1 << 3 is 8. "xNone" at 0 is a step
  // of one sample.
  const QStringList steps = {QStringLiteral("xNone"), QStringLiteral("x2"),  QStringLiteral("x4"),
                             QStringLiteral("x8"),    QStringLiteral("x16"), QStringLiteral("x32")};
  grid_ = gui::Named(new QCheckBox(QStringLiteral("grid"), this), 1033);
  gridX_ = Combo(this, 1034, steps);
  gridY_ = Combo(this, 1035, steps);
  visual_ = Combo(this, 1038, {QStringLiteral(" YUV"), QStringLiteral("   Y"), QStringLiteral("   U"),
                               QStringLiteral("   V")});
  statMethod_ = Combo(this, 1061, {QStringLiteral("None"), QStringLiteral("PSNR"), QStringLiteral("NQI"),
                                   QStringLiteral("VQM"), QStringLiteral("All")});
  crop_ = Combo(this, 1082, {QStringLiteral("NotUse"), QStringLiteral("Normal"), QStringLiteral("Inverse")});
  for (int i = 0; i < 4; ++i) corners_[i] = gui::Named(new QLineEdit(this), 1039 + i);
  position_ = gui::Named(new QLineEdit(this), 1027);
  cell_ = gui::Named(new QLineEdit(this), 1028);
  cellNumber_ = gui::Named(new QLineEdit(this), 1036);
  for (QLineEdit* e : {position_, cell_, cellNumber_}) e->setReadOnly(true);
  const int sampleIds[3] = {1087, 1086, 1085};
  for (int i = 0; i < 3; ++i) samples_[i] = gui::Named(new QLabel(QStringLiteral("000"), this), sampleIds[i]);

  auto* layout = new QGridLayout(this);
  layout->addWidget(grid_, 0, 0);
  layout->addWidget(gridX_, 0, 1);
  layout->addWidget(gridY_, 0, 2);
  layout->addWidget(new QLabel(QStringLiteral("visual:"), this), 1, 0);
  layout->addWidget(visual_, 1, 1);
  layout->addWidget(new QLabel(QStringLiteral("statistics:"), this), 2, 0);
  layout->addWidget(statMethod_, 2, 1);
  layout->addWidget(new QLabel(QStringLiteral("crop:"), this), 3, 0);
  layout->addWidget(crop_, 3, 1);
  layout->addWidget(new QLabel(QStringLiteral("left up:"), this), 4, 0);
  layout->addWidget(corners_[0], 4, 1);
  layout->addWidget(corners_[1], 4, 2);
  layout->addWidget(new QLabel(QStringLiteral("right down:"), this), 5, 0);
  layout->addWidget(corners_[2], 5, 1);
  layout->addWidget(corners_[3], 5, 2);
  layout->addWidget(position_, 6, 0);
  layout->addWidget(cell_, 6, 1);
  layout->addWidget(cellNumber_, 6, 2);
  for (int i = 0; i < 3; ++i) layout->addWidget(samples_[i], 7, i);

  connect(grid_, &QCheckBox::clicked, this, [this] { OnGrid(); });
  connect(gridX_, &QComboBox::activated, this, [this] { OnGrid(); });
  connect(gridY_, &QComboBox::activated, this, [this] { OnGrid(); });
  connect(visual_, &QComboBox::activated, this, [this](int i) { main_->Views().SetVisualMode(i); });
  // The new method is measured at once on the frame on show. The whole inspector is refreshed
  // because the compare page picks its metric from this mode.
  connect(statMethod_, &QComboBox::activated, this, [this](int i) {
    CYuvPicture& doc = main_->Document();
    doc.statistics.SetMode(i);
    doc.Refresh();
    main_->Views().Redraw();
    main_->RefreshInspector();
  });
  connect(crop_, &QComboBox::activated, this, [this](int i) {
    CYuvPicture& doc = main_->Document();
    doc.statistics.region.mode = i;
    // Opens or closes the corner fields for the new mode before the document is measured again.
    Refresh();
    doc.Refresh();
    main_->Views().Redraw();
    main_->Views().RedrawCrop();
  });
  for (int i = 0; i < 4; ++i)
    connect(corners_[i], &QLineEdit::textChanged, this, [this, i] { OnCornerEdited(i); });
}

// Needed after any change made elsewhere, such as by a key, or the controls go on showing the old
// state.
void CDlgCommon::Refresh() {
  const CPictureViews& views = main_->Views();
  const CYuvPicture& doc = main_->Document();
  const QSignalBlocker b1(visual_), b2(grid_), b3(gridX_), b4(gridY_), b5(statMethod_), b6(crop_);
  visual_->setCurrentIndex(views.VisualMode());
  const GridState& grid = views.Grid();
  grid_->setChecked(grid.enabled);
  gridX_->setCurrentIndex(grid.cx);
  gridY_->setCurrentIndex(grid.cy);
  gridX_->setEnabled(grid.enabled);
  gridY_->setEnabled(grid.enabled);
  statMethod_->setCurrentIndex(doc.statistics.Mode());
  const MetricRegion& r = doc.statistics.region;
  const int values[4] = {r.x1, r.y1, r.x2, r.y2};
  for (int i = 0; i < 4; ++i) {
    // textChanged also fires for setText: without the block, filling a field would run
    // OnCornerEdited and write the region while it is being shown.
    const QSignalBlocker block(corners_[i]);
    corners_[i]->setText(QString::number(values[i]));
    corners_[i]->setEnabled(r.mode != MetricRegion::kWhole);
  }
  crop_->setCurrentIndex(r.mode);
}

void CDlgCommon::OnGrid() {
  const bool enabled = grid_->isChecked();
  gridX_->setEnabled(enabled);
  gridY_->setEnabled(enabled);
  main_->Views().SetGrid({enabled ? 1 : 0, gridX_->currentIndex(), gridY_->currentIndex()});
}

// Runs on each change of the text. Text that is no number, an empty field included, reads as 0 and
// is stored as 0.
void CDlgCommon::OnCornerEdited(int corner) {
  CYuvPicture& doc = main_->Document();
  const PictureGeometry& g = doc.Source().Geometry();
  // Even corners are x and odd ones y. The limit itself is accepted: with a width of 352, x2 may
  // be 352, while 400 is replaced by 352 and the same 400 in x1 by 0.
  const int limit = corner % 2 == 0 ? g.width : g.height;
  const int value = corners_[corner]->text().toInt();
  if (value < 0 || value > limit) {
    // The replacement comes back here as a change of its own.
    corners_[corner]->setText(QString::number(corner < 2 ? 0 : limit));
    return;
  }
  MetricRegion& r = doc.statistics.region;
  // In the order of the corner fields, which Refresh fills from the same four values.
  int32_t* fields[4] = {&r.x1, &r.y1, &r.x2, &r.y2};
  *fields[corner] = value;
  if (doc.IsOpen()) main_->Views().RedrawCrop();
}

void CDlgCommon::MouseReport(int x, int y, int kind, bool native) {
  position_->setText(QStringLiteral("%1x%2").arg(x).arg(y));
  const CYuvPicture& doc = main_->Document();
  const PictureGeometry& g = doc.Source().Geometry();
  // 255 stays on show when the window is not at native size or has no picture; a point outside the
  // picture shows 0.
  int values[3] = {255, 255, 255};
  const ZoomSource source = main_->Views().SourceOf(kind);
  if (native && source.picture) {
    if (x >= 0 && x < g.width && y >= 0 && y < g.height) {
      ZoomPatch patch;
      FillZoomPatch(&patch, source, x, y);
      for (int i = 0; i < 3; ++i) values[i] = patch.yuv[4][i];
    } else {
      values[0] = values[1] = values[2] = 0;
    }
  }
  for (int i = 0; i < 3; ++i) samples_[i]->setText(Sample(values[i]));
  const GridState& grid = main_->Views().Grid();
  // Grid steps are exponents, so the divisors are never 0.
  const int dx = 1 << grid.cx, dy = 1 << grid.cy;
  cell_->setText(QStringLiteral("%1x%2").arg(x / dx).arg(y / dy));
  // Cells count from 0, row by row. With steps of 8 and a width of 176, point (20, 9) is in column
  // 2 of row 1: 2 + 1 * 22 gives 24.
  cellNumber_->setText(QString::number(x / dx + (y / dy) * (g.width / dx)));
}
