// The main window's controls and their arrangement: the tool-button bar
// across the top; under it, on the left, the stream information, the parse
// progress and the "Show Packets" group with the stream tree; on the right
// the element list with its scroll bar.

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "analyser/shell/analyzer_dlg.h"
#include "analyser/shell/control_id.h"
#include "analyser/shell/element_view.h"
#include "analyser/shell/pictures.h"
#include "analyser/shell/window_placement.h"

namespace {

constexpr int kMinimumWidth = 1000;
constexpr int kMinimumHeight = 430;
constexpr int kLeftColumnWidth = 290;
constexpr int kToolBarHeight = 52;

}  // namespace

void CAnalyzerDlg::CreateControls() {
  setObjectName(QStringLiteral("id_102"));
  setMinimumSize(kMinimumWidth, kMinimumHeight);

  // The picture buttons, 37 pixels square, in the order of the bar.
  toolGroup_ = Named(new QGroupBox(this), 1000);
  toolGroup_->setFixedHeight(kToolBarHeight);
  auto* tools = new QHBoxLayout(toolGroup_);
  tools->setContentsMargins(9, 7, 9, 6);
  tools->setSpacing(7);
  struct Tool {
    QToolButton** button;
    int id;
    const char* tip;
    int width;
  };
  const Tool toolList[] = {
      {&openButton_, 1004, "Open stream", 37},
      {&saveButton_, 1006, "Save information about stream", 37},
      {&restartButton_, 1030, "Restart parse", 37},
      {&reportButton_, 1009, "Report", 37},
      {&findButton_, 1029, "Find", 37},
      {&hexButton_, 1031, "HEX Viewer", 37},
      {&timesButton_, 1032, "Times Dynamics", 38},
      {&exitButton_, 1005, "Exit", 38},
  };
  for (const Tool& tool : toolList) {
    auto* button = Named(new QToolButton(toolGroup_), tool.id);
    button->setFixedSize(tool.width, 37);
    button->setIcon(ButtonPicture(tool.id, style()));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(QString::fromUtf8(tool.tip));
    button->setAutoRaise(false);
    tools->addWidget(button);
    *tool.button = button;
  }
  tools->addStretch(1);

  // "StreamInfo": the path (editable until a file opens) and the information.
  infoGroup_ = Named(new QGroupBox(QStringLiteral("StreamInfo"), this), 1042);
  pathEdit_ = Named(new QLineEdit(infoGroup_), 1036);
  pathEdit_->setAcceptDrops(false);  // a dropped file opens, wherever it lands
  infoEdit_ = Named(new QPlainTextEdit(infoGroup_), 1037);
  infoEdit_->setReadOnly(true);
  infoEdit_->setAcceptDrops(false);
  infoEdit_->setLineWrapMode(QPlainTextEdit::NoWrap);
  infoEdit_->setFixedHeight(infoEdit_->fontMetrics().lineSpacing() * 4 + 14);
  // One tab stop past the longest label lines the four values up.
  infoEdit_->setTabStopDistance(infoEdit_->fontMetrics().horizontalAdvance(QStringLiteral("CountPackets:  ")));
  auto* info = new QVBoxLayout(infoGroup_);
  info->addWidget(pathEdit_);
  info->addWidget(infoEdit_);

  // "Parsing progress": the bar, and Stop and Start in one place.
  progressGroup_ = Named(new QGroupBox(QStringLiteral("Parsing progress"), this), 1043);
  progressBar_ = Named(new QProgressBar(progressGroup_), 1020);
  progressBar_->setRange(0, 1000);
  progressBar_->setValue(0);
  progressBar_->setTextVisible(false);
  stopButton_ = Named(new QPushButton(QStringLiteral("Stop"), progressGroup_), 1007);
  startButton_ = Named(new QPushButton(QStringLiteral("Start"), progressGroup_), 1008);
  auto* progress = new QHBoxLayout(progressGroup_);
  progress->addWidget(progressBar_, 1);
  progress->addWidget(stopButton_);
  progress->addWidget(startButton_);

  // "Show Packets": the filter buttons above the stream tree.
  packetsGroup_ = Named(new QGroupBox(QStringLiteral("Show Packets"), this), 1039);
  showAllButton_ = Named(new QPushButton(QStringLiteral("Show All"), packetsGroup_), 1016);
  hideAllButton_ = Named(new QPushButton(QStringLiteral("Hide All"), packetsGroup_), 1017);
  openAllButton_ = Named(new QPushButton(QStringLiteral("Open All"), packetsGroup_), 1013);
  closeAllButton_ = Named(new QPushButton(QStringLiteral("Close All"), packetsGroup_), 1012);
  tree_ = Named(new QTreeWidget(packetsGroup_), 1011);
  tree_->setHeaderHidden(true);
  auto* packets = new QGridLayout(packetsGroup_);
  packets->setVerticalSpacing(3);
  packets->addWidget(showAllButton_, 0, 0);
  packets->addWidget(hideAllButton_, 1, 0);
  packets->setColumnStretch(1, 1);
  packets->addWidget(openAllButton_, 0, 2);
  packets->addWidget(closeAllButton_, 1, 2);
  packets->setRowMinimumHeight(2, 2);
  packets->addWidget(tree_, 3, 0, 1, 3);
  packets->setRowStretch(3, 1);

  auto* left = new QVBoxLayout;
  left->setSpacing(6);
  left->addWidget(infoGroup_);
  left->addWidget(progressGroup_);
  left->addWidget(packetsGroup_, 1);
  auto* leftColumn = new QWidget(this);
  leftColumn->setFixedWidth(kLeftColumnWidth);
  leftColumn->setLayout(left);
  left->setContentsMargins(0, 0, 0, 0);

  // The list, 10 pixels right of the information, with its scroll bar.
  view_ = new CElementView(&store_, this);
  view_->setObjectName(QStringLiteral("elementView"));
  // A right click on the list is its own popup menu or nothing.
  view_->setContextMenuPolicy(Qt::PreventContextMenu);
  scrollBar_ = Named(new QScrollBar(Qt::Vertical, this), 1003);
  scrollBar_->setFixedWidth(16);
  scrollBar_->setRange(0, 0);
  scrollBar_->setPageStep(element_view::kScrollRange);

  auto* body = new QHBoxLayout;
  body->setSpacing(0);
  body->addWidget(leftColumn);
  body->addSpacing(10);
  body->addWidget(view_, 1);
  body->addWidget(scrollBar_);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(7, 4, 11, 12);
  root->setSpacing(1);
  root->addWidget(toolGroup_);
  root->addLayout(body, 1);

  setFocusPolicy(Qt::StrongFocus);
}

void CAnalyzerDlg::RestorePlacement() {
  storedOuter_ = RestoredRect(LoadWindowEdges());
  // The stored rectangle is the outer one, frame included; the frame is
  // known only once the window manager has framed the window.
  frameAwaited_ = true;
  const QRect outer = PlacedOuter(QSize());
  move(outer.topLeft());
  resize(outer.size());
}

QRect CAnalyzerDlg::PlacedOuter(const QSize& frame) const {
  QScreen* screen = QGuiApplication::screenAt(storedOuter_.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? PlaceOnScreen(storedOuter_, screen->availableGeometry(), minimumSize() + frame) : storedOuter_;
}

void CAnalyzerDlg::FitRestoredFrame() {
  const QSize frame = frameGeometry().size() - size();
  if (frame.width() <= 0 && frame.height() <= 0) return;
  frameAwaited_ = false;
  const QRect outer = PlacedOuter(frame);
  resize(outer.size() - frame);
  move(outer.topLeft());
}
