/*
 * Turns the user's input into a page position and shows the bytes found there. Scroll actions,
 * paging keys, the wheel, valid offsets and matches end in PageTo, which stores the position
 * through SetPosition and lets PaintPage limit it, read the bytes, format them and ask for a
 * repaint. The page widget draws from the stored texts and reads no file. Pointer moves change the
 * caption and the frame unless a click froze them. The file is opened when the window is shown or
 * its activation changes, not by the constructor.
 */
#include "analyser/shell/hex_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <optional>

#include "analyser/shell/control_id.h"
#include "analyser/shell/numeric_input.h"
#include "analyser/shell/prompter.h"
#include "analyser/shell/unreadable_file.h"
#include "platform/gui/qt_color.h"

namespace {

const QString kCaption = QStringLiteral("Hex Viewer");
constexpr COLORREF kLabelColour = RGB(30, 100, 240);
constexpr int kWindowWidth = 570;

}  // namespace

// Each byte is drawn at its own ColumnX rather than as part of one string, so the text stays
// aligned with the cells HitCell tests, whatever the font's character width.
void PaintHexPage(QPainter& painter, const hex_page::PageText* page, int frameCell, const QFont& font,
                  const QString& failure) {
  using namespace hex_page;
  painter.fillRect(0, 0, kWidth, kHeight, Qt::white);
  painter.setFont(font);
  if (!page) {
    painter.setPen(Qt::black);
    painter.drawText(QRect(kLabelX, kTextTop, kWidth - 2 * kLabelX, kHeight - 2 * kTextTop),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, failure);
    return;
  }
  for (int r = 0; r < kRows; ++r) {
    const PageRow& row = (*page)[static_cast<size_t>(r)];
    const int y = r * kRowHeight + kTextTop;
    painter.setPen(ToQColor(kLabelColour));
    painter.drawText(QRect(kLabelX, y, kFirstGroupX - kLabelX, kRowHeight), Qt::AlignLeft | Qt::AlignTop,
                     QString::fromStdString(row.label));
    painter.setPen(Qt::black);
    for (int k = 0; k < kRowBytes; ++k)
      painter.drawText(QRect(ColumnX(k), y, kCellWidth, kRowHeight), Qt::AlignLeft | Qt::AlignTop,
                       QString::fromStdString(row.bytes[static_cast<size_t>(k)]));
  }
  painter.setPen(Qt::black);
  painter.drawLine(kSeparatorX, kSeparatorMargin, kSeparatorX, kHeight - kSeparatorMargin);
  if (frameCell >= 0) {
    // A 1-pixel pen outlines one pixel past a rectangle's size.
    const CellFrame f = FrameOf(frameCell);
    // Cell 17 is row 1, column 1: its frame runs from (132, 23) to (157, 39) exclusive, so the
    // rectangle is drawn 24 x 15 and its outline ends on pixels 156 and 38.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(f.left, f.top, f.right - f.left - 1, f.bottom - f.top - 1);
  }
}

// The page: a fixed 527 x 205 rectangle drawn from the dialog's page texts,
// passing the pointer's moves and clicks on.
class CHexDlg::PageWidget : public QWidget {
 public:
  explicit PageWidget(CHexDlg* dialog) : QWidget(dialog), dialog_(dialog) {
    setObjectName(QStringLiteral("hexPage"));
    setFixedSize(hex_page::kWidth, hex_page::kHeight);
    // Without tracking, Qt reports moves only while a button is held, and pointing alone would
    // read out nothing.
    setMouseTracking(true);
    // Qt then leaves out erasing the background, which relies on PaintHexPage filling the whole
    // rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(12);
    setFont(mono);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // A null page selects the failure text; pageText_ itself still holds row labels while the file
    // is closed.
    PaintHexPage(painter, dialog_->file_.IsOpen() ? &dialog_->pageText_ : nullptr, dialog_->pointedCell_, font(),
                 dialog_->openFailure_);
  }
  void mouseMoveEvent(QMouseEvent* event) override { dialog_->PointerMoved(event->position().toPoint()); }
  // (-1, -1) lies in no cell, so leaving clears the read-out, except while it is frozen.
  void leaveEvent(QEvent*) override { dialog_->PointerMoved(QPoint(-1, -1)); }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) dialog_->PointerClicked();
  }

 private:
  CHexDlg* dialog_;
};

CHexDlg::CHexDlg(const QString& filePath, Prompter* prompter, QWidget* parent)
    : QDialog(parent), filePath_(filePath), prompter_(prompter) {
  setObjectName(QStringLiteral("id_156"));
  setWindowTitle(QStringLiteral("HEX Viewer"));
  CreateControls();
  hexBox_->setChecked(true);
  // Keys and the wheel act wherever the focus is in this window.
  qApp->installEventFilter(this);
}

void CHexDlg::CreateControls() {
  auto* navigateGroup = Named(new QGroupBox(QStringLiteral("Navigate to"), this), 1044);
  hexBox_ = Named(new QCheckBox(QStringLiteral("Hex"), navigateGroup), 1027);
  navigateEdit_ = Named(new QLineEdit(navigateGroup), 1036);
  navigateButton_ = Named(new QPushButton(QStringLiteral("GO"), navigateGroup), 1038);
  auto* navigate = new QHBoxLayout(navigateGroup);
  navigate->addWidget(hexBox_);
  navigate->addWidget(navigateEdit_);
  navigate->addWidget(navigateButton_);

  auto* findGroup = Named(new QGroupBox(QStringLiteral("Find"), this), 1045);
  findEdit_ = Named(new QLineEdit(findGroup), 1037);
  findButton_ = Named(new QPushButton(QStringLiteral("GO"), findGroup), 1029);
  auto* find = new QHBoxLayout(findGroup);
  find->addWidget(findEdit_);
  find->addWidget(findButton_);

  // The GO buttons are hidden: Enter in the fields runs them. None may be a
  // default button, so that Enter never ends the dialog.
  for (QPushButton* go : {navigateButton_, findButton_}) {
    go->setAutoDefault(false);
    go->setDefault(false);
    go->setVisible(false);
  }
  connect(navigateButton_, &QPushButton::clicked, this, &CHexDlg::Navigate);
  connect(findButton_, &QPushButton::clicked, this, &CHexDlg::FindBytes);

  page_ = new PageWidget(this);
  scrollBar_ = Named(new QScrollBar(Qt::Vertical, this), 1034);
  scrollBar_->setRange(0, hex_page::kScrollRange);
  // The bar's own step does not decide how far a page goes: OnScrollAction works that out in
  // bytes.
  scrollBar_->setPageStep(1);
  scrollBar_->setFixedSize(16, hex_page::kHeight);
  connect(scrollBar_, &QScrollBar::actionTriggered, this, &CHexDlg::OnScrollAction);

  auto* top = new QHBoxLayout;
  top->addWidget(navigateGroup);
  top->addWidget(findGroup, 1);
  auto* pageRow = new QHBoxLayout;
  pageRow->setSpacing(0);
  pageRow->addWidget(page_);
  pageRow->addWidget(scrollBar_);
  pageRow->addStretch(1);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(10, 6, 10, 10);
  root->addLayout(top);
  root->addSpacing(5);
  root->addLayout(pageRow);
}

// Stores the position unchecked and reads nothing; the page on screen stays the old one until
// PaintPage runs.
void CHexDlg::SetPosition(int64_t position) {
  ForgetPointer();
  pagePosition_ = position;
}

void CHexDlg::ForgetPointer() {
  frozen_ = false;
  pointer_ = QPoint(-1, -1);
  pointedCell_ = -1;
  setWindowTitle(kCaption);
}

// The order matters: the position is limited before the bar, the read and the row labels use it,
// and the bytes are replaced before ShowCellUnderPointer checks the pointed cell against their
// count. While the file is closed the position is left alone, since there is no size to limit it
// by.
void CHexDlg::PaintPage() {
  if (file_.IsOpen()) {
    pagePosition_ = hex_page::ClampPosition(pagePosition_, file_.Size());
    // setValue does not emit actionTriggered, so moving the bar here does not run OnScrollAction
    // again.
    scrollBar_->setValue(hex_page::ScrollPosition(pagePosition_, file_.Size()));
  }
  pageBytes_ = hex_page::ReadPageBytes(file_, pagePosition_);
  pageText_ = hex_page::FormatPage(pagePosition_, pageBytes_);
  ShowCellUnderPointer();
  page_->update();
}

void CHexDlg::PageTo(int64_t position) {
  SetPosition(position);
  PaintPage();
}

void CHexDlg::ShowCellUnderPointer() {
  const int cell = hex_page::HitCell(pointer_.x(), pointer_.y());
  // A cell past the end of the file holds no byte to read out.
  pointedCell_ = cell >= 0 && static_cast<size_t>(cell) < pageBytes_.size() ? cell : -1;
  if (pointedCell_ < 0) {
    setWindowTitle(kCaption);
    return;
  }
  // The offset is the page's start plus the cell: on a page at 0x20, cell 5 is byte 0x25.
  setWindowTitle(QString::fromStdString(
      hex_page::CellCaption(pagePosition_ + pointedCell_, pageBytes_[static_cast<size_t>(pointedCell_)])));
}

// The last point is kept, not just its cell, so that PaintPage can look up the same spot again
// once the bytes have been read afresh.
void CHexDlg::PointerMoved(QPoint point) {
  if (frozen_) return;
  pointer_ = point;
  ShowCellUnderPointer();
  page_->update();
}

// Works anywhere on the page, on a byte or not. Releasing the freeze changes nothing visible until
// the pointer moves again.
void CHexDlg::PointerClicked() { frozen_ = !frozen_; }

// Qt emits actionTriggered after moving the slider position but before the value follows, and then
// makes that slider position the value. Setting it back at the end keeps the place PaintPage
// chose; otherwise the bar would drift from the page.
void CHexDlg::OnScrollAction(int action) {
  const int64_t size = file_.Size();
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: PageTo(std::max<int64_t>(pagePosition_ - hex_page::kRowBytes, 0)); break;
    case QAbstractSlider::SliderSingleStepAdd: PageTo(pagePosition_ + hex_page::kRowBytes); break;
    case QAbstractSlider::SliderPageStepSub: PageTo(std::max<int64_t>(pagePosition_ - hex_page::kPageBytes, 0)); break;
    case QAbstractSlider::SliderPageStepAdd: PageTo(pagePosition_ + hex_page::kPageBytes); break;
    // sliderPosition is read because value still holds the old place. The result need not be a
    // multiple of 16: thumb 500 in a file of 1003 bytes gives 501, and the rows are then labelled
    // from 0x1F5.
    case QAbstractSlider::SliderMove: PageTo(hex_page::ThumbPosition(scrollBar_->sliderPosition(), size)); break;
    case QAbstractSlider::SliderToMinimum: PageTo(0); break;
    case QAbstractSlider::SliderToMaximum:
      PageTo(size - hex_page::kPageBytes);
      // The last page starts before the end of the file, so PaintPage leaves the bar short of its
      // maximum: at 808 for 1000 bytes. This pushes it to the bottom.
      scrollBar_->setValue(hex_page::kScrollRange);
      break;
    default: return;
  }
  // The bar shows where the page is, not where the action would put it.
  scrollBar_->setSliderPosition(scrollBar_->value());
}

// The Hex box decides how the text is read: "10" means byte 16 when ticked and byte 10 otherwise.
// Text that does not parse leaves the page where it is.
void CHexDlg::Navigate() {
  ForgetPointer();
  const std::string text = navigateEdit_->text().toStdString();
  const std::optional<int64_t> position = hexBox_->isChecked() ? ParseHexOffset(text) : ParseDecimal(text);
  if (!position) {
    prompter_->Message(this, QStringLiteral("Request not valid!"), QStringLiteral("Search..."), MessageIcon::kWarning);
    return;
  }
  // An offset beyond the file is no error here; PaintPage brings it back to the last full page.
  PageTo(*position);
}

void CHexDlg::FindBytes() {
  ForgetPointer();
  const std::optional<std::vector<uint8_t>> pattern = hex_page::ParseBytePattern(findEdit_->text().toStdString());
  if (!pattern) {
    prompter_->Message(this, QStringLiteral("Request not valid!"), QStringLiteral("Search..."), MessageIcon::kWarning);
    return;
  }
  // A blank field or a single character leaves no whole byte to look for, so this ends without a
  // message.
  if (pattern->empty()) return;
  findButton_->setEnabled(false);
  // A match at the page's first byte is the one shown: the search starts after it.
  const hex_page::FindResult result = hex_page::FindBytes(file_, pagePosition_ + 1, *pattern);
  findButton_->setEnabled(true);
  if (result.outcome == hex_page::FindResult::kFound) {
    PageTo(result.offset);
    return;
  }
  // The position is unchanged; repainting removes the frame of the cell that ForgetPointer
  // dropped.
  PaintPage();
  if (result.outcome == hex_page::FindResult::kComplete)
    prompter_->Message(this, QStringLiteral("Search is complete!"), QStringLiteral("Search"), MessageIcon::kWarning);
}

// Installed on the application, so it sees the events of every widget in the program. Returning
// false passes an event on untouched; the window test keeps it from taking keys and wheel turns
// meant for other windows, message boxes included.
bool CHexDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::Wheel) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this) return false;
  if (event->type() == QEvent::Wheel) {
    // Only the sign counts: each wheel event moves one row, however large its delta.
    const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
    if (delta > 0)
      PageTo(std::max<int64_t>(pagePosition_ - hex_page::kRowBytes, 0));
    else if (delta < 0)
      PageTo(pagePosition_ + hex_page::kRowBytes);
    return true;
  }
  // A key goes first to the widget with the focus.
  return HandleKey(static_cast<QKeyEvent*>(event)->key(), widget);
}

// True means the key is used up and the focused widget never sees it, so Home and End move the
// page even while a field is being edited. Other keys, ordinary typing among them, go on to the
// widget.
bool CHexDlg::HandleKey(int key, QWidget* focus) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (focus == navigateEdit_)
        Navigate();
      else if (focus == findEdit_)
        FindBytes();
      // Enter is used up even when neither field has the focus; passed on, it could reach the
      // dialog's own handling.
      return true;
    case Qt::Key_PageUp: OnScrollAction(QAbstractSlider::SliderPageStepSub); return true;
    case Qt::Key_PageDown: OnScrollAction(QAbstractSlider::SliderPageStepAdd); return true;
    case Qt::Key_Up: OnScrollAction(QAbstractSlider::SliderSingleStepSub); return true;
    case Qt::Key_Down: OnScrollAction(QAbstractSlider::SliderSingleStepAdd); return true;
    case Qt::Key_Home: OnScrollAction(QAbstractSlider::SliderToMinimum); return true;
    case Qt::Key_End: OnScrollAction(QAbstractSlider::SliderToMaximum); return true;
    default: return false;
  }
}

// The position, the pointer and the freeze are kept, so coming back to the window shows the same
// place, and a frozen read-out gets the byte's present value.
void CHexDlg::ReopenFile() {
  // Opened afresh each time the viewer comes up, so it shows the file as it
  // is now; one that cannot be opened (deleted since, say) shows why on an
  // empty page. No message box: the activation it takes would open it again.
  if (FAILED(file_.Open(QFile::encodeName(filePath_).toStdString())))
    openFailure_ = CantOpenFileMessage(filePath_);
  else
    openFailure_.clear();
  PaintPage();
}

void CHexDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  resize(kWindowWidth, sizeHint().height());
  ReopenFile();
}

// Qt sends this change both when the window becomes active and when it stops being so. The
// visibility test keeps a hidden viewer from opening the file again after closeEvent released it.
void CHexDlg::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isVisible()) ReopenFile();
}

// Releases the file while the dialog object lives on; the next showEvent opens it again at the
// kept position.
void CHexDlg::closeEvent(QCloseEvent* event) {
  file_.Close();
  QDialog::closeEvent(event);
}
