/*
 * Plots time stamps for one or two chosen streams: the two lists and the radio buttons become a
 * TimesQuery, CollectTimeSeries answers it from the store, and the plot draws the result. series_,
 * plot_ and vertical_ are the shared model, and the widgets only mirror it. A handler changes the
 * model first, then calls ShowWindow or ShowVertical to bring the scroll bars in line, and ends
 * with Redraw, which picks the point under the mouse and refills the two read-outs. Collect starts
 * this path again from the current choices, and a double-click ends it by naming store elements to
 * the listener.
 */
#include "analyser/shell/interliving_dlg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "analyser/model/element_store.h"
#include "analyser/shell/control_id.h"
#include "analyser/shell/pictures.h"
#include "analyser/shell/stream_table.h"

namespace {

using namespace times_plot;

constexpr int kMinimumWidth = 760;
constexpr int kMinimumHeight = 400;

// Transport streams are told apart by PID, the others by stream id, with the sub-stream id added
// only when it is not 0. An entry with streamId 0xBD and subStreamId 0x80 reads "ID: 0xBD SubID:
// 0x80", one with 0xE0 and 0 reads "ID: 0xE0".
QString StreamText(CAnalysisSession::StreamKind kind, const StreamEntry& s) {
  if (kind == CAnalysisSession::kStreamTransport) return QString::asprintf("PID: 0x%X ID: 0x%X", s.key, s.streamId);
  QString text = QString::asprintf("ID: 0x%X", s.streamId);
  if (s.subStreamId != 0) text += QString::asprintf(" SubID: 0x%X", s.subStreamId);
  return text;
}

TimesStream StreamOf(const StreamEntry& s) { return TimesStream{s.key, s.streamId, s.subStreamId}; }

}  // namespace

CInterlivingDlg::CInterlivingDlg(CElementStore* store, CAnalysisSession::StreamKind kind, const StreamTable* table,
                                 QWidget* parent)
    : QDialog(parent), store_(store), kind_(kind), table_(table) {
  setObjectName(QStringLiteral("id_165"));
  setWindowTitle(QStringLiteral("Times Dynamics"));
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  // The plot state keeps the address of series_, so Collect can assign new contents to that object
  // and the plot sees them without being told.
  plot_.series = &series_;
  CreateControls();
  FillStreamLists();
  // Must come before Collect, which reads this button to set useDts. setChecked does not emit
  // clicked, so this line collects nothing by itself.
  dtsPts_->setChecked(true);
  Collect();
}

void CInterlivingDlg::CreateControls() {
  controls_ = Named(new QGroupBox(this), 1049);
  base_ = Named(new QComboBox(controls_), 1015);
  complementary_ = Named(new QComboBox(controls_), 1016);
  base_->setMinimumContentsLength(22);
  complementary_->setMinimumContentsLength(22);
  dtsPts_ = Named(new QRadioButton(QStringLiteral("DTS/ PTS"), controls_), 1023);
  ptsOnly_ = Named(new QRadioButton(QStringLiteral("PTS only"), controls_), 1024);
  zoomOut_ = Named(new QToolButton(controls_), 3);
  zoomIn_ = Named(new QToolButton(controls_), 2);
  zoomOut_->setIcon(ZoomPicture(false));
  zoomIn_->setIcon(ZoomPicture(true));
  cursorReadout_ = Named(new QLineEdit(controls_), 1036);
  pointReadout_ = Named(new QLineEdit(controls_), 1037);
  cursorReadout_->setReadOnly(true);
  pointReadout_->setReadOnly(true);
  scale_ = Named(new QSlider(Qt::Vertical, controls_), 1050);
  scale_->setRange(kSliderMin, kSliderMax);
  // Set before valueChanged is connected below: OnScaleChanged uses the plot widget and the
  // vertical bar, which do not exist yet at this point.
  scale_->setValue(kSliderStart);
  // A vertical slider has its maximum at the top by default; inverted, the minimum is at the top.
  scale_->setInvertedAppearance(true);
  scale_->setFixedHeight(70);

  auto* grid = new QGridLayout(controls_);
  grid->addWidget(new QLabel(QStringLiteral("Base:"), controls_), 0, 0);
  grid->addWidget(base_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Complementary:"), controls_), 1, 0);
  grid->addWidget(complementary_, 1, 1);
  grid->addWidget(dtsPts_, 0, 2);
  grid->addWidget(ptsOnly_, 1, 2);
  grid->addWidget(zoomOut_, 0, 3);
  grid->addWidget(zoomIn_, 1, 3);
  // The empty column 4 takes the spare width, which keeps the choices together at the left and
  // pushes the scale slider to the right edge.
  grid->setColumnStretch(4, 1);
  // The read-outs run the whole width under the choices: squeezed in beside
  // them they lost their start ("DTS:", "PCR:") at the default width.
  grid->addWidget(cursorReadout_, 2, 0, 1, 5);
  grid->addWidget(pointReadout_, 3, 0, 1, 5);
  grid->addWidget(scale_, 0, 5, 4, 1);

  plotWidget_ = new CTimesPlot(&plot_, this);
  plotWidget_->setObjectName(QStringLiteral("timesPlot"));
  windowBar_ = Named(new QScrollBar(Qt::Horizontal, this), 1046);
  verticalBar_ = Named(new QScrollBar(Qt::Vertical, this), 1051);
  auto* plotArea = new QGridLayout;
  plotArea->setSpacing(0);
  plotArea->addWidget(plotWidget_, 0, 0);
  plotArea->addWidget(verticalBar_, 0, 1);
  plotArea->addWidget(windowBar_, 1, 0);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(controls_);
  layout->addLayout(plotArea, 1);
  resize(kMinimumWidth, 480);

  // activated and clicked report user actions only, so the code can refill the lists and set their
  // index without starting a collection each time.
  connect(base_, &QComboBox::activated, this, &CInterlivingDlg::OnBaseChanged);
  connect(complementary_, &QComboBox::activated, this, &CInterlivingDlg::OnComplementaryChanged);
  connect(dtsPts_, &QRadioButton::clicked, this, &CInterlivingDlg::Collect);
  connect(ptsOnly_, &QRadioButton::clicked, this, &CInterlivingDlg::Collect);
  connect(zoomIn_, &QToolButton::clicked, this, &CInterlivingDlg::ZoomIn);
  connect(zoomOut_, &QToolButton::clicked, this, &CInterlivingDlg::ZoomOut);
  // actionTriggered arrives after Qt has moved sliderPosition but before value follows, which is
  // why the scroll handlers read sliderPosition.
  connect(windowBar_, &QScrollBar::actionTriggered, this, &CInterlivingDlg::OnWindowScroll);
  connect(verticalBar_, &QScrollBar::actionTriggered, this, &CInterlivingDlg::OnVerticalScroll);
  connect(scale_, &QSlider::valueChanged, this, &CInterlivingDlg::OnScaleChanged);
  connect(plotWidget_, &CTimesPlot::mouseMoved, this, &CInterlivingDlg::OnMouseMoved);
  connect(plotWidget_, &CTimesPlot::leftPressed, this, &CInterlivingDlg::OnLeftPressed);
  connect(plotWidget_, &CTimesPlot::doubleClicked, this, &CInterlivingDlg::OnDoubleClicked);
}

void CInterlivingDlg::FillStreamLists() {
  base_->clear();
  if (table_ && (kind_ == CAnalysisSession::kStreamTransport || kind_ == CAnalysisSession::kStreamProgram ||
                 kind_ == CAnalysisSession::kStreamSystem))
    for (const StreamEntry& s : table_->entries) base_->addItem(StreamText(kind_, s));
  // Without a table, or for another kind of stream, the list stays empty and the index is -1,
  // which makes Collect leave the series empty.
  base_->setCurrentIndex(base_->count() > 0 ? 0 : -1);
  FillComplementary();
  // With two or more streams, entry 0 is another stream, so the dialog starts in interleave mode;
  // with one or none it is "Dynamic PTS/DTS".
  complementary_->setCurrentIndex(0);
}

// Every stream but the Base one, each with its index, then the two dynamic
// curves.
void CInterlivingDlg::FillComplementary() {
  complementary_->clear();
  const int base = base_->currentIndex();
  // Leaving out the Base stream shifts the positions, so each item carries its index in
  // table_->entries as data. With three streams and Base 1, items 0 and 1 carry 0 and 2. The two
  // dynamic entries carry no data, which Collect reads as no partner.
  for (int i = 0; i < base_->count(); ++i)
    if (i != base) complementary_->addItem(base_->itemText(i), i);
  complementary_->addItem(QStringLiteral("Dynamic PTS/DTS"));
  complementary_->addItem(QStringLiteral("Dynamic PCR"));
}

void CInterlivingDlg::OnBaseChanged() {
  // The old choice is remembered by its text, because its position can change when the list is
  // rebuilt. If that stream has just become the Base it is no longer listed, and the first entry
  // is taken.
  const QString before = complementary_->currentText();
  FillComplementary();
  const int again = complementary_->findText(before, Qt::MatchStartsWith);
  complementary_->setCurrentIndex(again >= 0 ? again : 0);
  OnComplementaryChanged();
}

void CInterlivingDlg::OnComplementaryChanged() {
  // PCRs have no PTS or DTS to choose between.
  const bool pcr = CurrentMode() == TimesMode::kDynamicPcr;
  dtsPts_->setEnabled(!pcr);
  ptsOnly_->setEnabled(!pcr);
  Collect();
  // Takes the keyboard focus off the combo box, so that keys pressed next do not change the
  // choice.
  cursorReadout_->setFocus();
}

TimesMode CInterlivingDlg::CurrentMode() const {
  const int selected = complementary_->currentIndex();
  const int count = complementary_->count();
  // The mode follows from the distance to the end of the list, so the two dynamic entries must
  // stay last and in this order. With five entries, 4 is PCR, 3 is PTS/DTS and 0 to 2 are streams
  // to interleave with.
  if (selected == count - 1) return TimesMode::kDynamicPcr;
  if (selected == count - 2) return TimesMode::kDynamicPtsDts;
  return TimesMode::kInterleave;
}

void CInterlivingDlg::Collect() {
  UnfreezeMouse();
  // Emptied first, so that a choice which cannot be collected shows no points instead of the
  // previous curve.
  series_.Reset();
  const int base = base_->currentIndex();
  const int entries = table_ ? static_cast<int>(table_->entries.size()) : 0;
  if (store_ && base >= 0 && base < entries) {
    TimesQuery query;
    query.kind = kind_;
    query.mode = CurrentMode();
    query.useDts = dtsPts_->isChecked();
    query.base = StreamOf(table_->entries[static_cast<size_t>(base)]);
    // -1 stands for no partner stream, as with the dynamic entries.
    const int partner = complementary_->currentData().isValid() ? complementary_->currentData().toInt() : -1;
    if (partner >= 0 && partner < entries) query.complementary = StreamOf(table_->entries[static_cast<size_t>(partner)]);
    // Interleave compares two streams and is skipped without a partner; the dynamic modes need the
    // Base stream alone.
    if (query.mode != TimesMode::kInterleave || partner >= 0) series_ = CollectTimeSeries(*store_, query);
  }
  if (series_.Count() > 0) {
    // The fits need at least one point. With an empty series the window, the scale and both bars
    // keep their last state, and only Redraw runs.
    FitAfterCollect(plot_.window, series_.Count());
    ShowWindow();
    vertical_ = FitVertical(series_, plot_.scale);
    ShowVertical();
  }
  Redraw();
}

void CInterlivingDlg::Toggle() {
  if (isVisible()) {
    hide();
    return;
  }
  UnfreezeMouse();
  show();
  raise();
}

// QDialog routes Escape here. The base version is not called, since it would hide the dialog.
void CInterlivingDlg::reject() { ZoomIn(); }

// QDialog's own handler is bypassed on purpose: it calls reject(), which here zooms in and leaves
// the dialog visible, so the close box would no longer close it.
void CInterlivingDlg::closeEvent(QCloseEvent* event) {
  // Hidden, not closed: the main window shows it again as it was.
  event->accept();
}

void CInterlivingDlg::ZoomIn() {
  // The qualifier is needed: plain ZoomIn would find this member function and hide the one in
  // times_plot.
  times_plot::ZoomIn(plot_.window, series_.Count());
  ShowWindow();
  Redraw();
}

void CInterlivingDlg::ZoomOut() {
  times_plot::ZoomOut(plot_.window, series_.Count());
  ShowWindow();
  Redraw();
}

void CInterlivingDlg::OnWindowScroll(int action) {
  WindowScroll scroll;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: scroll = WindowScroll::kLineRight; break;
    case QAbstractSlider::SliderSingleStepSub: scroll = WindowScroll::kLineLeft; break;
    case QAbstractSlider::SliderPageStepAdd: scroll = WindowScroll::kPageRight; break;
    case QAbstractSlider::SliderPageStepSub: scroll = WindowScroll::kPageLeft; break;
    case QAbstractSlider::SliderMove: scroll = WindowScroll::kThumb; break;
    default: return;
  }
  times_plot::Scroll(plot_.window, series_.Count(), scroll, windowBar_->sliderPosition());
  // The points under the mouse have changed, so a held crosshair is released rather than left
  // pointing at another point.
  UnfreezeMouse();
  ShowWindow();
  Redraw();
}

void CInterlivingDlg::OnVerticalScroll(int action) {
  VerticalStep step;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: step = VerticalStep::kLineDown; break;
    case QAbstractSlider::SliderSingleStepSub: step = VerticalStep::kLineUp; break;
    case QAbstractSlider::SliderMove: step = VerticalStep::kThumb; break;
    // Qt has already moved the bar's own position when this runs, so it is set back to the
    // model's.
    default:
      // Page steps change nothing.
      ShowVertical();
      return;
  }
  ScrollVertical(vertical_, step, plot_.scale, plotWidget_->Rect().Height(), verticalBar_->sliderPosition());
  plot_.offset = vertical_.offset;
  UnfreezeMouse();
  ShowVertical();
  Redraw();
}

void CInterlivingDlg::OnScaleChanged() {
  plot_.scale = ScaleTicks(scale_->value());
  // Fitted from the series and the new scale alone, so an earlier vertical scroll is not kept. The
  // scale must be assigned before this call.
  vertical_ = FitVertical(series_, plot_.scale);
  ShowVertical();
  Redraw();
}

// The scroll bars show the model's page and position; the bar's own
// position follows the model, also when an action changed nothing.
void CInterlivingDlg::ShowWindow() {
  const PointWindow& w = plot_.window;
  // The value of a scroll bar is the start of its page, so the range ends one page before
  // kScrollRange. The range has to be set before the value, which Qt would otherwise clamp to the
  // old limits.
  windowBar_->setRange(0, kScrollRange - w.page);
  windowBar_->setPageStep(w.page);
  windowBar_->setValue(w.position);
  // Qt copies the slider position into the value once an action handler returns, so the position
  // too must hold the model's number, or the user's raw movement would win.
  windowBar_->setSliderPosition(w.position);
}

// Also copies the offset to plot_, so callers that changed vertical_ need only this call before
// Redraw.
void CInterlivingDlg::ShowVertical() {
  plot_.offset = vertical_.offset;
  verticalBar_->setRange(0, kScrollRange - vertical_.page);
  verticalBar_->setPageStep(vertical_.page);
  verticalBar_->setValue(vertical_.position);
  verticalBar_->setSliderPosition(vertical_.position);
}

void CInterlivingDlg::Redraw() {
  const PlotRect rect = plotWidget_->Rect();
  // Picked anew on each redraw, because scrolling, zooming or collecting can put another point, or
  // none, under an unmoved mouse.
  plot_.picked = PickPoint(rect, plot_);
  if (plot_.picked && store_) {
    const int64_t value = ValueAtY(rect, plot_.offset, plot_.scale, plot_.mouseY);
    // This read-out gives the value at the height of the mouse, the other one the values of the
    // picked element itself.
    cursorReadout_->setText(QString::fromStdString(CursorReadout(series_.Element(*plot_.picked), value)));
    std::string readout;
    // The text is built inside the callback, while the element is at hand; if there is no
    // callback, the read-out is set empty.
    store_->Peek(series_.Element(*plot_.picked), [&](const CSyntaxElement& element) {
      readout = PointReadout(element, dtsPts_->isChecked(), series_.Delta(*plot_.picked));
    });
    pointReadout_->setText(QString::fromStdString(readout));
  } else {
    cursorReadout_->clear();
    pointReadout_->clear();
  }
  plotWidget_->update();
}

// Releases the crosshair and drops the old mouse column, so that a redraw before the next mouse
// move does not pick from a stale position. It does not redraw by itself.
void CInterlivingDlg::UnfreezeMouse() {
  plot_.mouseX = 0;
  frozen_ = false;
}

void CInterlivingDlg::OnMouseMoved(QPoint point) {
  if (frozen_) return;
  plot_.mouseX = point.x();
  plot_.mouseY = point.y();
  Redraw();
}

void CInterlivingDlg::OnLeftPressed(QPoint point) {
  // A click in the plot holds the crosshair and its read-outs still.
  if (InPickArea(plotWidget_->Rect(), point.x(), point.y())) frozen_ = !frozen_;
}

void CInterlivingDlg::OnDoubleClicked(QPoint point) {
  // Qt sends an ordinary press before a double-click, and OnLeftPressed may have taken it as a
  // hold. The double-click ends with the crosshair free and picks at its own position.
  frozen_ = false;
  plot_.mouseX = point.x();
  plot_.mouseY = point.y();
  Redraw();
  // Nothing is named when no point lies under the mouse.
  if (!plot_.picked || !store_) return;
  const int64_t element = series_.Element(*plot_.picked);
  if (CurrentMode() == TimesMode::kInterleave) {
    const int64_t partner = series_.Partner(*plot_.picked);
    // The smaller index goes first, whichever stream was the Base: element 40 with partner 12 is
    // reported as 12 and 40.
    element1_ = std::min(element, partner);
    element2_ = std::max(element, partner);
  } else {
    element1_ = element;
    element2_ = -1;
  }
  for (qint64 e : {element1_, element2_}) {
    store_->OpenElement(e);
    store_->SetVisible(e, true);
  }
  // Sent last, when the store has already been told to open and show the elements, so a receiver
  // can go to them at once.
  emit timesElementsChosen(element1_, element2_);
}
