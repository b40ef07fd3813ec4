/*
 * Builds the main window, turns menu, toolbar, key, wheel and drop input into commands, and shows
 * the state of the open media file. Most input meets in RunCommand, which changes settings_, goes
 * to files_ to open or close, or hands work to the bridge. The engine answers later through bridge
 * signals, and their handlers refresh the chart, the fields and the controls. Enabled and checked
 * states are worked out from State(), so code that changes the state calls UpdateControls or
 * UpdateMenuAndToolbar afterwards. Actions, fields and buttons are kept in maps by numeric id, and
 * the same ids form the object names.
 */
#include "mainprog/shell/mainwnd/vantopel_dlg.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTimerEvent>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindowStateChangeEvent>
#include <utility>

#include "mainprog/backend/graph/component_loader.h"
#include "mainprog/backend/graph/graph_manager.h"
#include "mainprog/backend/qt/engine_bridge.h"
#include "mainprog/backend/qt/qt_video_window_factory.h"
#include "mainprog/backend/video/video_window_model.h"
#include "mainprog/shell/chart/chart_bar_ctrl.h"
#include "mainprog/shell/chart/navigator_chart_source.h"
#include "mainprog/shell/chart/scaled_scroll_bar.h"
#include "mainprog/shell/find/find_frame_dlg.h"
#include "mainprog/shell/find/frame_lookup.h"
#include "mainprog/shell/indexing/index_creating_view.h"
#include "mainprog/shell/indexing/progress_dlg.h"
#include "mainprog/shell/info/info_dlg.h"
#include "mainprog/shell/maindlg/command_ids.h"
#include "mainprog/shell/maindlg/command_tables.h"
#include "mainprog/shell/maindlg/control_state.h"
#include "mainprog/shell/maindlg/frame_info.h"
#include "mainprog/shell/maindlg/open_dialog.h"
#include "mainprog/shell/maindlg/save_names.h"
#include "mainprog/shell/mainwnd/about_dlg.h"
#include "mainprog/shell/mainwnd/bridge_shell_engine.h"
#include "mainprog/shell/mainwnd/main_dialog_errors.h"
#include "mainprog/shell/mainwnd/pictures.h"
#include "mainprog/shell/mainwnd/window_placement.h"
#include "mainprog/shell/options/options_dlg.h"
#include "platform/gui/help_file.h"
#include "platform/gui/prompter.h"

using namespace pelisk_cmd;

namespace {

// An entry's place is the value kept in m_eNavigationMode, from 0 for Display to 5 for IP, so
// reordering the list would change what a stored setting means.
constexpr const char* kModes[] = {"Display", "Stream", "I", "P", "B", "IP"};

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Makes the parts in the order they depend on one another, then the widgets, then the signal
// connections. The dialog starts in the state of having no file.
CVantopelDlg::CVantopelDlg(const AppSettings& settings, SettingsStore* store, CodecViewFactory* views,
                           Prompter* prompter, QWidget* parent)
    : QDialog(parent), settings_(settings), store_(store), prompter_(prompter) {
  setObjectName(QStringLiteral("id_102"));
  setWindowTitle(QStringLiteral("Pelisk"));
  setWindowIcon(ProgramIcon());
  setAcceptDrops(true);
  // Published before the window factory and the bridge are made, as both are given this store.
  store_->Publish(settings_);
  windows_ = std::make_unique<QtVideoWindowFactory>(store_, nullptr, prompter_, this);
  progress_ = std::make_unique<ProgressDialogSink>(this);
  indexView_ = std::make_unique<IndexCreatingView>(prompter_, this);
  bridge_ = std::make_unique<EngineBridge>(store_, views, windows_.get(), nullptr, progress_.get());
  bridge_->SetIndexCreationView(indexView_.get());
  // The bridge needs the factory at its construction and the factory needs the bridge for queries
  // and notices, so the second half of the link is made here.
  windows_->SetMbRectQuery(bridge_.get());
  windows_->SetNotifier(bridge_.get());
  // The lookup and the chart source both work on the bridge's navigator, so they can only be made
  // after the bridge.
  lookup_ = std::make_unique<NavigatorFrameLookup>(bridge_->Navigator());
  engine_ = std::make_unique<BridgeShellEngine>(bridge_.get());
  files_ = std::make_unique<MainDialogFiles>(engine_.get(), this, &settings_);
  chartSource_ = std::make_unique<NavigatorChartSource>(&bridge_->Navigator());

  // The menu comes first because the toolbar reuses its actions and BuildControls takes over its
  // bar.
  BuildMenu();
  BuildToolbar();
  BuildControls();
  ConnectEngine();

  // The chart starts empty, at the remembered zoom.
  chart_->Attach(chartSource_.get(), scroll_);
  if (settings_.m_bRememberScaleMode) {
    // The model is set directly because the slider's own handler ignores changes while no file is
    // open. The slider then only follows.
    chart_->Model().SetZoom(settings_.m_eScaleMode);
    zoom_->setValue(settings_.m_eScaleMode);
  }
  info_ = new CDlgInfo(this, parentWidget());
  info_->setWindowIcon(windowIcon());
  windows_->KeepClearOf(info_);
  PlaceInWorkArea(info_, {settings_.m_dlgInfoPos.x, settings_.m_dlgInfoPos.y});
  RecentFilesChanged();
  UpdateControls();
  // One tick a second; timerEvent uses it to follow the player's state.
  timerId_ = startTimer(1000);
}

// The order here matters: engine first, then the windows. An information window already gone
// leaves info_ null, and deleting null does nothing. Override cursors belong to the whole
// application, so those still counted are taken back here or they would outlive the dialog.
CVantopelDlg::~CVantopelDlg() {
  // The engine ends before the windows and views it draws into.
  bridge_.reset();
  // A window of its own (no parent), so this dialog owns it.
  delete info_.data();
  // Answers that never came (the engine ended first) leave no wait cursor.
  while (waitCursors_ > 0) WaitCursor(false);
}

// The result tells how the start of the open went. The end of it arrives with the bridge's opened
// signal, which is passed to files_->OnOpened.
HRESULT CVantopelDlg::OpenMediaFile(const std::string& path) { return files_->OpenMediaFile(path); }

// ---- building ---------------------------------------------------------

void CVantopelDlg::BuildMenu() {
  auto* bar = new QMenuBar(this);
  // The latest menu at each depth. An entry at depth d goes into menus[d - 1], so a depth 2 entry
  // lands in the last submenu opened at depth 1. The table must list a parent before its children,
  // and a submenu can be at depth 2 at most.
  QMenu* menus[3] = {};
  for (const MenuEntry& entry : MainMenuEntries()) {
    if (entry.depth == 0) {
      menus[0] = bar->addMenu(QString::fromLatin1(entry.text));
      continue;
    }
    QMenu* owner = menus[entry.depth - 1];
    if (!entry.text) {
      owner->addSeparator();
    } else if (entry.id == 0) {
      menus[entry.depth] = owner->addMenu(QString::fromLatin1(entry.text));
    } else {
      // The hint after the tab is shown by the shortcut column.
      const QString text = QString::fromLatin1(entry.text).section(QLatin1Char('\t'), 0, 0);
      QAction* action = owner->addAction(text);
      action->setObjectName(QStringLiteral("cmd_%1").arg(entry.id));
      // Takes what follows the first tab: "Text\tKey" gives "Key". An entry without a tab gives an
      // empty hint and no shortcut.
      const QString hint = QString::fromLatin1(entry.text).section(QLatin1Char('\t'), 1);
      if (!hint.isEmpty()) action->setShortcut(QKeySequence(hint));
      // Qt treats a key bound twice in the same scope as ambiguous and triggers neither action.
      // The narrower scope keeps the hints from clashing with the window-wide accelerators made
      // below.
      action->setShortcutContext(Qt::WidgetShortcut);  // the accelerators fire, not the hints
      const int id = entry.id;
      connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
      actions_[id] = action;
      if (id == kClose) {
        // "Recent Files" goes two places after "&Close".
        recentMenu_ = new QMenu(QStringLiteral("Recent Files"), owner);
        recentMenu_->setObjectName(QStringLiteral("recentFiles"));
      }
      // Works only if the table lists kClose before kExit, since the menu is made at kClose.
      if (id == kExit && recentMenu_) owner->insertMenu(action, recentMenu_);
    }
  }
  // Each id here must be in the menu table: actions_[id] makes a null entry for a missing one, and
  // the call through it would crash.
  for (int id : {kPairMb, kSolidFields, kAverageBitrate, kInstantBitrate, kCurrentBitrate, kCoefficientsSize, kMvSize,
                 kIPredSize, kInfo, kColourYuv, kColourYuv + 1, kColourYuv + 2, kColourYuv + 3, kScale25, kScale50,
                 kScale100, kScale200, kScale400, kSliceBoundaries, kPartitions, kMotionVectors, kQuantizer, kMbTypes,
                 kMbSize})
    actions_[id]->setCheckable(true);
  layout();  // none yet: BuildControls makes it and takes the bar
  // Hands the bar over to BuildControls, which reads this property back and gives the bar to the
  // layout.
  setProperty("menuBar", QVariant::fromValue(static_cast<QObject*>(bar)));

  // Table 138: the first entry for a key wins, so later ones are left out.
  QSet<QString> taken;
  for (const AcceleratorEntry& entry : AcceleratorEntries()) {
    const QString key = QString::fromLatin1(entry.key);
    if (taken.contains(key)) continue;
    taken.insert(key);
    auto* accel = new QAction(this);
    accel->setObjectName(QStringLiteral("accel_%1").arg(entry.id));
    accel->setShortcut(QKeySequence(key));
    accel->setShortcutContext(Qt::WindowShortcut);
    const int id = entry.id;
    connect(accel, &QAction::triggered, this, [this, id] { RunCommand(id); });
    addAction(accel);
    // If one id has several keys, each key gets its action, but Action(id) finds the last one
    // made.
    actions_[id] = accel;
  }

  // F1 asks for help as the Help menu does.
  auto* help = new QAction(this);
  help->setObjectName(QStringLiteral("key_help"));
  help->setShortcut(QKeySequence::HelpContents);
  help->setShortcutContext(Qt::WindowShortcut);
  connect(help, &QAction::triggered, this, [this] { ShowHelp(); });
  addAction(help);

  // Starts with one entry; FeedLetter appends the hidden ones when the internal mode comes on.
  contextMenu_ = new QMenu(this);
  contextMenu_->setObjectName(QStringLiteral("systemMenu"));
  QAction* about = contextMenu_->addAction(QStringLiteral("&About Pelisk..."));
  connect(about, &QAction::triggered, this, [this] { ShowAbout(); });
}

void CVantopelDlg::BuildToolbar() {
  toolbar_ = new QToolBar(this);
  toolbar_->setObjectName(QStringLiteral("id_136"));
  toolbar_->setIconSize(QSize(16, 15));
  toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  for (const ToolbarEntry& entry : ToolbarEntries()) {
    if (entry.id == 0) {
      toolbar_->addSeparator();
      continue;
    }
    const QString tip = QString::fromLatin1(entry.tip);
    // A drop-down needs a button of its own, because ShowDropDown looks it up by its "tool_" name
    // to place the menu under it. The action that addWidget returns goes into actions_, so
    // enabling works as for the other entries.
    if (entry.dropDown) {
      auto* button = new QToolButton(toolbar_);
      button->setObjectName(QStringLiteral("tool_%1").arg(entry.id));
      button->setToolTip(tip);
      button->setIcon(ToolbarIcon(entry.id));
      button->setCheckable(true);
      const int id = entry.id;
      connect(button, &QToolButton::clicked, this, [this, id] { ShowDropDown(id); });
      QAction* action = toolbar_->addWidget(button);
      action->setObjectName(QStringLiteral("toolaction_%1").arg(entry.id));
      actions_[entry.id] = action;
    } else {
      // Shares the menu's action, so menu and toolbar show the same enabled and checked state. A
      // toolbar id that is missing from the menu table makes at() throw.
      QAction* action = actions_.at(entry.id);
      action->setIcon(ToolbarIcon(entry.id));
      toolbar_->addAction(action);
      if (QWidget* w = toolbar_->widgetForAction(action)) {
        w->setObjectName(QStringLiteral("tool_%1").arg(entry.id));
        w->setToolTip(tip);
      }
    }
  }
}

void CVantopelDlg::BuildControls() {
  chart_ = new CChartBarCtrl(this, this);
  chart_->setObjectName(QStringLiteral("id_1001"));
  scroll_ = new CScaledScrollBar(this);
  scroll_->setObjectName(QStringLiteral("id_1003"));
  zoom_ = new QSlider(Qt::Vertical, this);
  zoom_->setObjectName(QStringLiteral("id_1002"));
  zoom_->setRange(0, 4);
  firstShown_ = new QLabel(QStringLiteral("na"), this);
  firstShown_->setObjectName(QStringLiteral("id_1005"));
  lastShown_ = new QLabel(QStringLiteral("na"), this);
  lastShown_->setObjectName(QStringLiteral("id_1004"));
  // The labels at the quarter, the half and three quarters of the chart, in this order, with ids
  // 1016 to 1018.
  for (int i = 0; i < 3; ++i) {
    scaleLabels_[i] = new QLabel(this);
    scaleLabels_[i]->setObjectName(QStringLiteral("id_%1").arg(1016 + i));
  }
  chartMaximum_ = new QLineEdit(this);
  chartMaximum_->setObjectName(QStringLiteral("id_1073"));
  chartMaximum_->setFixedWidth(72);

  auto* grid = new QGridLayout;
  struct Field {
    int id;
    const char* label;
  };
  const Field fieldTable[] = {{1007, "Number in Stream order"}, {1006, "Number in Display order"},
                              {1011, "Gop"},                    {1009, "Size"},
                              {1008, "Time"},                   {1010, "Offset"}};
  int row = 0;
  for (const Field& f : fieldTable) {
    auto* edit = new QLineEdit(this);
    edit->setReadOnly(true);
    edit->setObjectName(QStringLiteral("id_%1").arg(f.id));
    fields_[f.id] = edit;
    // Puts two label and field pairs in a grid row. Entry 3, the size, goes to row 3 / 2 = 1 with
    // its label in column 2 and its field in column 3. The six entries fill rows 0 to 2, which
    // leaves row 3 for the type.
    grid->addWidget(new QLabel(QString::fromLatin1(f.label), this), row / 2, (row % 2) * 2);
    grid->addWidget(edit, row / 2, (row % 2) * 2 + 1);
    ++row;
  }
  typePicture_ = new QLabel(this);
  typePicture_->setObjectName(QStringLiteral("id_1015"));
  typePicture_->setMinimumSize(24, 24);
  grid->addWidget(new QLabel(QStringLiteral("Type"), this), 3, 0);
  grid->addWidget(typePicture_, 3, 1);

  struct Button {
    int id;
    const char* text;
  };
  const Button buttonTable[] = {{1077, ""}, {1012, ""}, {1035, ""},        {1013, ""},
                                {1076, ""}, {1025, "Find..."}, {1024, "tmp"}};
  auto* buttons = new QHBoxLayout;
  for (const Button& b : buttonTable) {
    auto* button = new QPushButton(QString::fromLatin1(b.text), this);
    button->setObjectName(QStringLiteral("id_%1").arg(b.id));
    // A focused auto-default button would take Return as a click. Without that, the key reaches
    // keyPressEvent, which gives it its meaning.
    button->setAutoDefault(false);
    buttons_[b.id] = button;
    buttons->addWidget(button);
  }
  // Stays hidden until FeedLetter turns the internal mode on.
  buttons_[1024]->hide();
  for (const auto& [id, icon] : {std::pair{1077, 158}, {1012, 147}, {1013, 146}, {1076, 159}, {1035, 148}})
    buttons_[id]->setIcon(ButtonIcon(icon));
  mode_ = new QComboBox(this);
  mode_->setObjectName(QStringLiteral("id_1014"));
  for (const char* mode : kModes) mode_->addItem(QString::fromLatin1(mode));
  // Limits a stored value to the six entries. It is set before the signal is connected, so it
  // causes no publishing.
  mode_->setCurrentIndex(std::clamp(settings_.m_eNavigationMode, 0, 5));
  buttons->addWidget(new QLabel(QStringLiteral("Mode"), this));
  buttons->addWidget(mode_);
  buttons->addStretch();

  auto* scale = new QVBoxLayout;
  scale->addWidget(chartMaximum_);
  // Counts down because the layout fills from the top: under the maximum come three quarters, half
  // and quarter.
  for (int i = 2; i >= 0; --i) scale->addWidget(scaleLabels_[i], 1);
  auto* chartRow = new QHBoxLayout;
  chartRow->addLayout(scale);
  chartRow->addWidget(chart_, 1);
  chartRow->addWidget(zoom_);
  auto* ends = new QHBoxLayout;
  ends->addWidget(firstShown_);
  ends->addStretch();
  ends->addWidget(lastShown_);

  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(qobject_cast<QMenuBar*>(property("menuBar").value<QObject*>()));
  layout->addWidget(toolbar_);
  layout->addLayout(chartRow, 1);
  layout->addWidget(scroll_);
  layout->addLayout(ends);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  connect(buttons_[1077], &QPushButton::clicked, this, [this] { GoToEnd(false); });
  connect(buttons_[1076], &QPushButton::clicked, this, [this] { GoToEnd(true); });
  connect(buttons_[1012], &QPushButton::clicked, this, [this] { Step(false); });
  connect(buttons_[1013], &QPushButton::clicked, this, [this] { Step(true); });
  connect(buttons_[1035], &QPushButton::clicked, this, [this] { PlayPause(); });
  connect(buttons_[1024], &QPushButton::clicked, this, [this] { UpdateControls(); });
  connect(buttons_[1025], &QPushButton::clicked, this, [this] { ShowFindFrame(); });
  connect(mode_, &QComboBox::currentIndexChanged, this, [this](int index) {
    settings_.m_eNavigationMode = index;
    PublishSettings(false);
  });
  connect(zoom_, &QSlider::valueChanged, this, [this](int value) {
    if (!files_->FileOpen()) return;
    chart_->Model().SetZoom(value);
    UpdateChartLabels();
  });
  connect(scroll_, &QScrollBar::actionTriggered, this, [this] { UpdateChartLabels(); });
}

void CVantopelDlg::ConnectEngine() {
  // h264View_ is set before files_->OnOpened, so any update of the controls made in there already
  // sees the new stream's kind. A failed open or a missing player makes it false.
  connect(bridge_.get(), &EngineBridge::opened, this, [this](qint32 result, qint32 kind) {
    // The graph is built by now; its codec kind stays until the next open.
    const CGraphManager* player = bridge_->Navigator().Player();
    h264View_ = SUCCEEDED(result) && player && player->CodecKindConnected() == kCodecAvc;
    files_->OnOpened(result, kind);
  });
  connect(bridge_.get(), &EngineBridge::positioned, this, &CVantopelDlg::OnPositioned);
  connect(bridge_.get(), &EngineBridge::engineMessage, this, &CVantopelDlg::OnEngineMessage);
  connect(bridge_.get(), &EngineBridge::message, this, [this](const QString& text, const QString& caption, int icon) {
    prompter_->Message(this, text, caption, static_cast<MessageIcon>(icon));
  });
  connect(windows_.get(), &QtVideoWindowFactory::windowMessage, this, &CVantopelDlg::OnWindowMessage);
  connect(bridge_.get(), &EngineBridge::graphDescribed, this, &CVantopelDlg::OnGraphDescribed);
  // The tree is filled on the engine thread, so it may arrive after the file has been closed; it
  // is then dropped.
  connect(bridge_.get(), &EngineBridge::headersFilled, this, [this](const TreeSnapshotPtr& snapshot) {
    if (info_ && files_->FileOpen()) info_->SetHeaders(snapshot);
  });
  // Like the headers, this text can come late and is dropped once no file is open.
  connect(bridge_.get(), &EngineBridge::mbInfo, this, [this](const QString& text) {
    if (!info_ || !files_->FileOpen()) return;
    info_->SetPageText(kInfoMb, text);
    info_->RefreshPages();
  });
}

// ---- engine messages ----------------------------------------------------

void CVantopelDlg::OnEngineMessage(int message) {
  switch (static_cast<EngineMessage>(message)) {
    case EngineMessage::kPictureShown:
      // Nothing is visible to update; changeEvent brings the fields up to date when the window is
      // restored.
      if (isMinimized()) return;
      chart_->Model().Refresh(true, false);
      UpdateFrameInfo();
      return;
    case EngineMessage::kEndOfStream:
      // The player is paused by the time anything reads it again: the
      // controls come back now, not at a later tick of the state timer.
      bridge_->PauseAndWait(10);
      // Makes the next tick ignore its reading, which may still say that the player runs.
      ExpectPlayerState(kPlayerPaused);
      UpdateControls();
      return;
    case EngineMessage::kFirstPicture:
      GoToFrame(0, false, false);
      return;
  }
}

void CVantopelDlg::OnWindowMessage(int message) {
  switch (static_cast<VideoWindowMessage>(message)) {
    case VideoWindowMessage::kSelectionMoved:
      // The text of the selected macroblock is asked for only while its page is the one in view.
      // The arguments leave out the headers and ask for the macroblock text.
      if (info_ && files_->FileOpen() && info_->Pages().Current() == kInfoMb) bridge_->RequestInfoPages(false, true);
      return;
    case VideoWindowMessage::kClosed:
      // Closing the video window closes the file, not just the picture.
      CloseMediaFile();
      return;
    case VideoWindowMessage::kPictureSizeChanged:
      bridge_->UpdateVideoWindowSize();
      return;
    case VideoWindowMessage::kNext:
      if (files_->FileOpen()) Step(true);
      return;
    case VideoWindowMessage::kPrevious:
      if (files_->FileOpen()) Step(false);
      return;
  }
}

// Runs when the engine has answered a move. The wait ends on failure too, or the cursor would
// stay. The ensure-visible choice holds for one arrival and then returns to true, so a later Step
// brings its picture into view in the chart.
void CVantopelDlg::OnPositioned(qint32 result, qint32) {
  PositionWait(false);
  if (SUCCEEDED(result)) chart_->Model().Refresh(ensureVisibleOnArrival_, false);
  ensureVisibleOnArrival_ = true;
  UpdateControls();
  if (find_ && find_->isVisible()) find_->FrameReached();
}

// ---- navigation -------------------------------------------------------

void CVantopelDlg::GoToFrame(int32_t index, bool ensureVisible, bool force) {
  if (!files_->FileOpen()) return;
  PositionWait(true);
  // Kept for OnPositioned, which runs later and has no other way to learn what this caller wanted.
  ensureVisibleOnArrival_ = ensureVisible;
  bridge_->GoToFrame(index, force);
}

// Empty when no file is open, and also when the navigator has no current picture, so callers test
// the result.
std::optional<FrameRecord> CVantopelDlg::CurrentFrame() const {
  if (!files_->FileOpen()) return std::nullopt;
  return bridge_->Navigator().GetCurrentFrame();
}

void CVantopelDlg::Step(bool forward) {
  if (!files_->FileOpen()) return;
  PositionWait(true);
  bridge_->Step(forward);
}

void CVantopelDlg::GoToEnd(bool last) {
  // The index is a place in the navigator's own order. With 50 pictures the last is 49; with none,
  // no request is sent.
  const int32_t count = bridge_->Navigator().GetFrameCount();
  if (count > 0) GoToFrame(last ? count - 1 : 0, true, false);
}

// Keeps the state shown so far and lets the timer find out what the command led to.
void CVantopelDlg::PlayPause() {
  if (!files_->FileOpen()) return;
  bridge_->PlayPause();
  ExpectPlayerState(lastPlayerState_);
}

// Takes the given state as true now and discards one reading. The next tick of the timer skips its
// comparison and asks again, so a different state shows at the tick after that, one to two seconds
// later.
void CVantopelDlg::ExpectPlayerState(int state) {
  // The state is read on the engine thread after the command; the reading
  // the next tick would see may still be from before it.
  bridge_->RefreshPlayerState();
  lastPlayerState_ = state;
  skipStateTick_ = true;
}

// Reads the number without its grouping spaces, so "1 0" is 10. Text that is not a number becomes
// 0.
void CVantopelDlg::ApplyChartMaximum() {
  QString text = chartMaximum_->text();
  text.remove(QLatin1Char(' '));
  chartSource_->SetChartMaximum(static_cast<uint32_t>(text.toLong()));
  chart_->Model().Refresh(false, false);
  // The focus leaves the edit before UpdateControls, because UpdateFrameInfo does not write the
  // maximum while the edit has the focus. This way the number comes back in its usual form.
  buttons_[1035]->setFocus();
  UpdateControls();
}

// ---- state --------------------------------------------------------------

ShellState CVantopelDlg::State() const {
  ShellState state;
  state.fileOpen = files_->FileOpen();
  state.streamKind = files_->StreamKind();
  // h264View_ and lastPlayerState_ may still hold what the last file left, so they count only
  // while a file is open.
  state.h264View = state.fileOpen && h264View_;
  state.playing = state.fileOpen && lastPlayerState_ == kPlayerRunning;
  // Points to the live settings, so the returned state must not be kept longer than the dialog.
  state.settings = &settings_;
  return state;
}

// Null for an id without an action, such as the hidden entries before the internal mode is on.
QAction* CVantopelDlg::Action(int id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

void CVantopelDlg::UpdateMenuAndToolbar() {
  const ShellState state = State();
  for (const CommandState& row : UpdateMenuState(state)) {
    if (QAction* action = Action(row.id)) {
      action->setEnabled(row.enabled);
      action->setChecked(row.checked);
    }
  }
  for (const CommandState& row : UpdateToolbarState(state)) {
    QAction* action = Action(row.id);
    if (!action) continue;
    action->setEnabled(row.enabled);
    // The actions of the drop-down buttons are not checkable; their pressed look is set by
    // ShowDropDown.
    if (action->isCheckable()) action->setChecked(row.checked);
  }
}

// Brings the widgets in line with State(). It may be called at any time after construction, with
// or without an open file.
void CVantopelDlg::UpdateControls() {
  UpdateMenuAndToolbar();
  UpdateFrameInfo();
  // The leading :: picks the free function, which the member of the same name would otherwise
  // hide.
  const ControlsState controls = ::UpdateControls(State());
  for (int id : {1077, 1012, 1013, 1076, 1025}) buttons_[id]->setEnabled(controls.navigationEnabled);
  mode_->setEnabled(controls.navigationEnabled);
  buttons_[1035]->setEnabled(controls.playEnabled);
  buttons_[1035]->setIcon(ButtonIcon(controls.showPauseIcon ? 149 : 148));
  if (info_) {
    if (controls.clearInfoPages) info_->ClearPages();
    // While the dialog is minimised its information window stays hidden, and changeEvent shows it
    // again on restoring.
    if (!isMinimized()) info_->setVisible(controls.infoWindowShown);
  }
}

void CVantopelDlg::UpdateChartLabels() {
  if (!files_->FileOpen()) return;
  firstShown_->setText(QString::number(chart_->Model().First()));
  // The visible end is one past the last picture shown: a chart from 0 with end 50 reads 0 and 49.
  lastShown_->setText(QString::number(chart_->Model().GetVisibleEnd() - 1));
}

void CVantopelDlg::UpdateFrameInfo() {
  const bool open = files_->FileOpen();
  for (QWidget* w : {static_cast<QWidget*>(scroll_), static_cast<QWidget*>(zoom_),
                     static_cast<QWidget*>(firstShown_), static_cast<QWidget*>(lastShown_),
                     static_cast<QWidget*>(chartMaximum_)})
    w->setEnabled(open);
  for (auto& [id, edit] : fields_) edit->setEnabled(open);
  // With no file, everything goes back to the empty state, including the title and the type
  // picture, and nothing is asked of the navigator.
  if (!open) {
    setWindowTitle(QStringLiteral("Pelisk"));
    for (QLabel* label : {firstShown_, lastShown_, scaleLabels_[0], scaleLabels_[1], scaleLabels_[2]})
      label->clear();
    for (auto& [id, edit] : fields_) edit->clear();
    chartMaximum_->clear();
    typePicture_->setPixmap(FrameTypePicture(134, settings_.m_chartBarColors));
    typePicture_->setProperty("picture", 134);
    return;
  }
  UpdateChartLabels();
  const std::optional<FrameRecord> frame = bridge_->Navigator().GetCurrentFrame();
  // An open file may have no current picture yet. The fields then keep their text, while the chart
  // labels below are still brought up to date.
  if (frame) {
    const FrameInfoTexts texts = FrameInfoOf(frame, bridge_->Navigator().Duration());
    const QFontMetrics metrics(font());
    // The path is shortened to fit the dialog's present width, measured in the dialog's font, so
    // the picture's part of the caption stays readable.
    setWindowTitle(Q(FitPathToWidth(files_->MediaPath(), 16, "Pelisk - ", texts.captionSuffix, width(),
                                    [&metrics](const std::string& s) { return metrics.horizontalAdvance(Q(s)); })));
    fields_[1006]->setText(Q(texts.displayNumber));
    fields_[1007]->setText(Q(texts.streamNumber));
    fields_[1011]->setText(Q(texts.gop));
    fields_[1009]->setText(Q(texts.size));
    fields_[1008]->setText(Q(texts.time));
    fields_[1010]->setText(Q(texts.offset));
    // Types 0 to 2 map to pictures 131 to 133, so a B picture, type 2, shows 133. Other values get
    // 134, the same picture as with no file.
    const bool known = texts.type >= 0 && texts.type <= 2;
    typePicture_->setPixmap(FrameTypePicture(known ? 131 + texts.type : 134, settings_.m_chartBarColors));
    typePicture_->setProperty("picture", known ? 131 + texts.type : 134);
  }
  const ChartLabels labels = ChartLabelsOf(static_cast<int32_t>(chartSource_->ChartMaximum()));
  scaleLabels_[0]->setText(Q(labels.quarter));
  scaleLabels_[1]->setText(Q(labels.half));
  scaleLabels_[2]->setText(Q(labels.threeQuarters));
  // This runs for each picture shown, and writing here would wipe out a number the user is typing.
  if (focusWidget() != chartMaximum_) chartMaximum_->setText(Q(labels.maximum));
  UpdateInfoWindow(false);
}

// InfoPagesToFill picks the pages from the one in view, the player's state and the internal mode.
// The picture and file texts are read here at once, and a failed read leaves the page as it was.
void CVantopelDlg::UpdateInfoWindow(bool force) {
  if (!info_ || !files_->FileOpen()) return;
  const CMNavigator& navigator = bridge_->Navigator();
  const InfoPageFill fill =
      InfoPagesToFill(force, info_->Pages().Current(), lastPlayerState_ == kPlayerRunning, InternalMode(),
                      updateStatWhenPlay_);
  std::string text;
  if (fill.picture && SUCCEEDED(navigator.GetPictureStatisticsText(&text))) info_->SetPageText(kInfoPicture, Q(text));
  if (fill.file && SUCCEEDED(navigator.GetFileInfoText(&text))) info_->SetPageText(kInfoFile, Q(text));
  // The tree and the macroblock text come from the codec view, on the
  // engine thread; their answers refresh the pages when they arrive.
  if (fill.headers || fill.mb) bridge_->RequestInfoPages(fill.headers, fill.mb);
  info_->RefreshPages();
}

// Records that the window is gone, so the menu's check mark follows and a later UpdateControls
// does not bring it back.
void CVantopelDlg::InfoWindowHidden() {
  settings_.m_bDlgInfoVisible = 0;
  UpdateMenuAndToolbar();
}

void CVantopelDlg::PublishSettings(bool redrawPicture) {
  store_->Publish(settings_);
  // A redraw is a forced move to the picture already current. It comes after Publish so that the
  // picture is drawn with the new settings, and it goes straight to the bridge, so no wait cursor
  // appears.
  if (redrawPicture && files_->FileOpen()) bridge_->GoToFrame(bridge_->Navigator().CurrentPosition(), true);
  chart_->update();
  UpdateMenuAndToolbar();
}

// ---- ShellSurface -------------------------------------------------------

void CVantopelDlg::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
  prompter_->Message(this, Q(text), Q(caption), icon);
}

// Each true pushes a wait cursor of its own, so each needs a false to match.
void CVantopelDlg::SetBusy(bool busy) { WaitCursor(busy); }

// A move given while another waits replaces it and only the last is
// answered, so the moves share one wait cursor rather than one each.
void CVantopelDlg::PositionWait(bool waiting) {
  // Makes repeated moves push one cursor between them: three quick steps give one, and the first
  // answer takes it back.
  if (waiting == positionWaiting_) return;
  positionWaiting_ = waiting;
  WaitCursor(waiting);
}

// Qt keeps the override cursors on a stack. The count makes sure that only cursors pushed here are
// popped, so a false too many does nothing.
void CVantopelDlg::WaitCursor(bool shown) {
  if (shown) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++waitCursors_;
  } else if (waitCursors_ > 0) {
    QApplication::restoreOverrideCursor();
    --waitCursors_;
  }
}

void CVantopelDlg::ResetChart() {
  chartSource_->ResetChartMaximum();
  chart_->Model().Reset();
}

void CVantopelDlg::RecentFilesChanged() {
  // Deletes the menu's old actions, so pointers to them must not be kept across this call.
  recentMenu_->clear();
  for (const RecentFileItem& item : files_->RecentFiles().Items()) {
    QAction* action = recentMenu_->addAction(Q(item.text));
    action->setObjectName(QStringLiteral("cmd_%1").arg(item.id));
    const int id = item.id;
    connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
  }
}

void CVantopelDlg::ActivateWindows() {
  activateWindow();
  // Comes second, so a visible information window ends up as the active one.
  if (info_ && info_->isVisible()) info_->activateWindow();
}

// ---- commands -------------------------------------------------------------

void CVantopelDlg::RunCommand(int id) {
  const bool open = files_->FileOpen();
  if (id >= kRecentFirst && id < kRecentFirst + kRecentCount) {
    // The ids run in step with the list: kRecentFirst + 2 is m_strRecentFile[2]. An empty slot
    // does nothing.
    const std::string& path = settings_.m_strRecentFile[id - kRecentFirst];
    if (!path.empty()) OpenMediaFile(path);
    return;
  }
  if (id >= kAccelOverlayFirst && id < kAccelOverlayFirst + 6) {
    static constexpr int kOverlayIds[] = {kSliceBoundaries, kPartitions, kMotionVectors, kQuantizer, kMbTypes, kMbSize};
    // Turns an overlay key into its menu command and goes on to the switch below. The table's
    // order must match the order of the key ids: kAccelOverlayFirst + 3 is kQuantizer.
    id = kOverlayIds[id - kAccelOverlayFirst];
  }
  if (id >= kColourYuv && id < kColourYuv + 4) {
    if (settings_.m_eVPresentMode != id - kColourYuv) {
      settings_.m_eVPresentMode = id - kColourYuv;
      PublishSettings(true);
    }
    // Choosing the mode already set makes Qt uncheck its checkable entry. Nothing is published
    // then, so the check mark is put back here.
    UpdateMenuAndToolbar();
    return;
  }
  // Returns 0 for an id that is no scale command, which lets other ids pass on.
  if (const int scale = ScaleOfCommand(id)) {
    settings_.m_nVideoScale = scale;
    PublishSettings(false);
    if (open) bridge_->UpdateVideoWindowSize();
    return;
  }
  switch (id) {
    case kOpen:
    case kAccelOpen: {
      const OpenDialogRequest dialog = OpenMediaDialog();
      const QString path =
          prompter_->AskOpenFileTitled(this, Q(dialog.filter), Q(dialog.title), Q(dialog.defaultSuffix));
      if (!path.isEmpty()) OpenMediaFile(path.toStdString());
      return;
    }
    case kSaveIndex:
    case kAccelSaveIndex:
      // Only stream kind 1 has its index saved, so the command does nothing for others.
      if (open && files_->StreamKind() == 1) SaveIndex();
      return;
    case kClose:
      CloseMediaFile();
      return;
    case kExit:
      EndDialog();
      return;
    case kAccelRecent:
      if (!settings_.m_strRecentFile[0].empty()) OpenMediaFile(settings_.m_strRecentFile[0]);
      return;
    case kInfo:
      settings_.m_bDlgInfoVisible = !settings_.m_bDlgInfoVisible;
      UpdateControls();
      // Showing the information window can take the activation, so the main dialog asks for it
      // back.
      activateWindow();
      return;
    case kSliceBoundaries:
    case kPartitions:
    case kMotionVectors:
    case kQuantizer:
    case kMbTypes:
    case kMbSize:
      // Without a file no setting changes, but the click has already toggled the menu entry, so
      // the else branch restores its check mark.
      if (open) FlipOverlay(id);
      else UpdateMenuAndToolbar();
      return;
    case kPairMb:
    case kSolidFields:
      // The two entries share one setting, 0 for pairs and 1 for solid fields, so choosing one
      // clears the other. kLetterI flips the same setting.
      settings_.m_eInterlaceView = id == kSolidFields ? 1 : 0;
      PublishSettings(true);
      return;
    case kAverageBitrate:
      // This and the next five settings are published without a redraw of the picture;
      // PublishSettings repaints the chart in any case.
      settings_.m_bBRLinesAvgVisible = !settings_.m_bBRLinesAvgVisible;
      PublishSettings(false);
      return;
    case kInstantBitrate:
      settings_.m_bBRLinesMomVisible = !settings_.m_bBRLinesMomVisible;
      PublishSettings(false);
      return;
    case kCurrentBitrate:
      settings_.m_bBRLinesCurVisible = !settings_.m_bBRLinesCurVisible;
      PublishSettings(false);
      return;
    case kCoefficientsSize:
      settings_.m_bCBTCoeffVisible = !settings_.m_bCBTCoeffVisible;
      PublishSettings(false);
      return;
    case kMvSize:
      settings_.m_bCBMVVisible = !settings_.m_bCBMVVisible;
      PublishSettings(false);
      return;
    case kIPredSize:
      settings_.m_bCBIPredVisible = !settings_.m_bCBIPredVisible;
      PublishSettings(false);
      return;
    case kSaveStatistics:
      if (open) SaveStatistics();
      return;
    case kSavePicture:
      if (open) SavePicture();
      return;
    case kOptions: {
      CDlgOptions options(settings_, prompter_, this);
      // The options window works from the settings it was given and its result is taken over only
      // on Accepted, so cancelling leaves settings_ alone.
      if (options.exec() == QDialog::Accepted) {
        settings_ = options.Settings();
        PublishSettings(false);
        UpdateControls();
      }
      return;
    }
    case kHelpContents:
      ShowHelp();
      return;
    case kAbout:
    case kSysAbout:
      ShowAbout();
      return;
    case kNumbersOnQuantizer:
      settings_.m_bNumbersOnQuantizer = !settings_.m_bNumbersOnQuantizer;
      PublishSettings(true);
      return;
    case kFirstRefId:
      settings_.m_bFirstRefIDVisible = !settings_.m_bFirstRefIDVisible;
      PublishSettings(true);
      return;
    case kNextFrame:
      if (open) Step(true);
      return;
    case kPrevFrame:
      if (open) Step(false);
      return;
    case kLetterI:
      // The key has two jobs: it flips the view and counts as a letter of the code word.
      settings_.m_eInterlaceView = settings_.m_eInterlaceView == 0 ? 1 : 0;
      PublishSettings(true);
      FeedLetter('I');
      return;
    case kLetterD:
      FeedLetter('D');
      return;
    case kLetterQ:
      FeedLetter('Q');
      return;
    case kAccelFind:
      // The button's enabled state decides, so the key works exactly when the button does.
      if (buttons_[1025]->isEnabled()) ShowFindFrame();
      return;
    case kSwitchWindow:
      if (info_ && isActiveWindow()) info_->activateWindow();
      else activateWindow();
      return;
    case kSysShowGraph:
      ShowGraphViewer();
      return;
    case kSysUpdateStatWhenPlay:
      updateStatWhenPlay_ = !updateStatWhenPlay_;
      // The mark is set outright because a click has already toggled it and a direct call has not.
      // The entry exists only after FeedLetter has added it, so this id and the two below must not
      // be run before that.
      Action(id)->setChecked(updateStatWhenPlay_);
      return;
    case kSysUseClock:
      files_->SetUseClock(!files_->UseClock());
      Action(id)->setChecked(files_->UseClock());
      return;
    case kSysAddAudioDecoding:
      settings_.m_bAddAudioDecoding = !settings_.m_bAddAudioDecoding;
      Action(id)->setChecked(settings_.m_bAddAudioDecoding != 0);
      PublishSettings(false);
      return;
    default:
      return;
  }
}

// Expects one of the six overlay ids; anything not named in the switch is treated as kMbSize.
void CVantopelDlg::FlipOverlay(int id) {
  int32_t AppSettings::*flag = nullptr;
  switch (id) {
    case kSliceBoundaries: flag = &AppSettings::m_bMbSliceBndVisible; break;
    case kPartitions: flag = &AppSettings::m_bMbPartitionVisible; break;
    case kMotionVectors: flag = &AppSettings::m_bMbMVectorsVisible; break;
    case kQuantizer: flag = &AppSettings::m_bMbQuantVisible; break;
    case kMbTypes: flag = &AppSettings::m_bMbTypesVisible; break;
    default: flag = &AppSettings::m_bMbSizeVisible; break;
  }
  // Flips the chosen flag before the rule below is applied. With the quantizer on, choosing MB
  // Size gives size 1 and quantizer 0; switching an overlay off leaves the other alone.
  settings_.*flag = !(settings_.*flag);
  // Quantizer and MB Size colour the same blocks: one at a time.
  if (id == kQuantizer && settings_.m_bMbQuantVisible) settings_.m_bMbSizeVisible = 0;
  if (id == kMbSize && settings_.m_bMbSizeVisible) settings_.m_bMbQuantVisible = 0;
  PublishSettings(true);
}

void CVantopelDlg::FeedLetter(char letter) {
  // The matcher keeps the letters seen so far and is told whether the mode is already on. The rest
  // runs only when it reports the word complete, which keeps the entries below from being added
  // twice.
  if (!letters_.Feed(letter, InternalMode())) return;
  prompter_->Message(this, QStringLiteral("Internal mode is on."), QStringLiteral("warning..."),
                     MessageIcon::kInformation);
  settings_.m_bInternalMode = 1;
  PublishSettings(false);
  contextMenu_->addSeparator();
  for (const HiddenMenuItem& item :
       HiddenSystemMenuItems(updateStatWhenPlay_, files_->UseClock(), settings_.m_bAddAudioDecoding != 0)) {
    QAction* action = contextMenu_->addAction(QString::fromLatin1(item.text));
    action->setObjectName(QStringLiteral("sys_%1").arg(item.id));
    action->setCheckable(item.checkable);
    action->setChecked(item.checked);
    const int id = item.id;
    connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    // From here on Action(id) finds the entry, which RunCommand relies on to set its check mark.
    actions_[id] = action;
  }
  buttons_[1024]->show();
}

void CVantopelDlg::ShowFindFrame() {
  if (!files_->FileOpen()) return;
  // Made once and then shown again, so what the user left in it can stay between uses.
  if (!find_) find_ = new CDlgFindFrame(this, lookup_.get(), this);
  find_->show();
  find_->raise();
  find_->activateWindow();
}

// Only sends the request; OnGraphDescribed shows the answer.
void CVantopelDlg::ShowGraphViewer() { bridge_->DescribeGraph(); }

// Tells two failures apart: the viewer's instance was not created, or it was created and could not
// describe the graph. Only after both checks is the text worth showing.
void CVantopelDlg::OnGraphDescribed(qint32 result, bool created, const QString& text) {
  if (!created) {
    ShowErrorMessage(*prompter_, this, result, "Cant create graph_view instance.", true);
    return;
  }
  if (FAILED(result)) {
    ShowErrorMessage(*prompter_, this, result, "Cant create graph_view.", true);
    return;
  }
  prompter_->Message(this, text, QStringLiteral("DSGraph"), MessageIcon::kInformation);
}

// An empty result means that the user cancelled, and each of the three callers then stops.
QString CVantopelDlg::AskSaveFile(const SaveDialogRequest& dialog) {
  return prompter_->AskSaveFile(this, Q(dialog.filter), Q(dialog.defaultSuffix), Q(dialog.initialName),
                                Q(dialog.title));
}

void CVantopelDlg::SaveIndex() {
  const SaveDialogRequest dialog = SaveIndexDialog(files_->MediaPath());
  const QString chosen = AskSaveFile(dialog);
  if (chosen.isEmpty()) return;
  // Saving over the open index itself would delete it before the copy.
  const QString index = Q(files_->IndexPath());
  // Canonical paths see through links and relative parts, so the index is recognised under another
  // spelling. A chosen file that does not exist yet has an empty canonical path.
  if (QFileInfo(chosen).canonicalFilePath() == QFileInfo(index).canonicalFilePath()) return;
  // QFile::copy refuses to write over an existing file, so the old one has to go first.
  QFile::remove(chosen);  // the dialog asked before overwriting
  if (!QFile::copy(index, chosen))
    ShowMessage("Cannot copy the file.", "Error", MessageIcon::kError);
}

void CVantopelDlg::SaveStatistics() {
  const SaveDialogRequest dialog = SaveStatisticsDialog();
  const QString chosen = AskSaveFile(dialog);
  if (chosen.isEmpty()) return;
  // Adds the extension, so "stats" is written as "stats.csv". The bridge does the writing.
  bridge_->SaveStatistics(WithExtension(chosen.toStdString(), "csv"));
}

void CVantopelDlg::SavePicture() {
  const std::optional<FrameRecord> frame = CurrentFrame();
  // The picture's index goes into the suggested name, with 0 if there is no current picture.
  const SaveDialogRequest dialog = SavePictureDialog(files_->MediaPath(), frame ? frame->index : 0);
  const QString chosen = AskSaveFile(dialog);
  if (chosen.isEmpty()) return;
  bridge_->SavePicture(WithExtension(chosen.toStdString(), "bmp"));
}

void CVantopelDlg::ShowHelp() {
  if (OpenHelpFile(Q(GetAppDirectory()), QStringLiteral("Pelisk.html"))) return;
  // One box at a time: Help asked again while it is open adds none.
  if (helpShown_) return;
  helpShown_ = true;
  prompter_->Message(this, QStringLiteral("Help file (Pelisk.chm) is not found, please re-install the application."),
                     QStringLiteral("Error"), MessageIcon::kError);
  helpShown_ = false;
}

void CVantopelDlg::ShowAbout() {
  CAboutDlg about(this);
  about.exec();
}

// Each entry carries a number from 1 up as its data, so 0 can mean that the menu was dismissed.
// Choosing "U" gives 3 and so mode 2, while "50%" gives 2, which is the stored scale itself.
void CVantopelDlg::ShowDropDown(int id) {
  auto* button = toolbar_->findChild<QToolButton*>(QStringLiteral("tool_%1").arg(id));
  QMenu menu(this);
  auto add = [&menu](const char* text, int item, bool checked) {
    QAction* action = menu.addAction(QString::fromLatin1(text));
    action->setData(item);
    action->setCheckable(true);
    action->setChecked(checked);
  };
  if (id == kColourSpaceDrop) {
    const char* texts[] = {"YUV", "Y", "U", "V"};
    for (int i = 0; i < 4; ++i) add(texts[i], i + 1, settings_.m_eVPresentMode == i);
  } else if (id == kZoomDrop) {
    const char* texts[] = {"25%", "50%", "100%", "200%", "400%"};
    for (int i = 0; i < 5; ++i) add(texts[i], i + 1, settings_.m_nVideoScale == i + 1);
  } else {
    add("Average", 1, settings_.m_bBRLinesAvgVisible);
    add("Instant", 2, settings_.m_bBRLinesMomVisible);
    add("Current", 3, settings_.m_bBRLinesCurVisible);
    menu.addSeparator();
    add("Transform Coefficients size", 4, settings_.m_bCBTCoeffVisible);
    add("MV size", 5, settings_.m_bCBMVVisible);
    // Offered only for an H.264 stream. It comes last, so leaving it out does not shift the other
    // numbers.
    if (h264View_) add("IPred size", 6, settings_.m_bCBIPredVisible);
  }
  // Holds the button down while the menu is open. exec returns only when the menu closes, and the
  // button is then released.
  if (button) button->setChecked(true);
  const QPoint at = button ? button->mapToGlobal(QPoint(5, button->height() + 3)) : QCursor::pos();
  QAction* chosen = menu.exec(at);
  if (button) button->setChecked(false);
  const int item = chosen ? chosen->data().toInt() : 0;
  if (id == kColourSpaceDrop && item) {
    settings_.m_eVPresentMode = item - 1;
    PublishSettings(true);
  } else if (id == kZoomDrop && item) {
    settings_.m_nVideoScale = item;
    PublishSettings(false);
    if (files_->FileOpen()) bridge_->UpdateVideoWindowSize();
  } else if (id == kBitrateLinesDrop) {
    // Must keep the order of the numbers given above: entry 4, the transform coefficients, is
    // kFlags[3].
    static constexpr int32_t AppSettings::*kFlags[] = {
        &AppSettings::m_bBRLinesAvgVisible, &AppSettings::m_bBRLinesMomVisible, &AppSettings::m_bBRLinesCurVisible,
        &AppSettings::m_bCBTCoeffVisible,   &AppSettings::m_bCBMVVisible,       &AppSettings::m_bCBIPredVisible};
    if (item) settings_.*kFlags[item - 1] = !(settings_.*kFlags[item - 1]);
    PublishSettings(false);
  }
  UpdateMenuAndToolbar();
}

// ---- window events ----------------------------------------------------------

void CVantopelDlg::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // This test has to come before the next one, which would end the program on the same key.
  // Key_Enter is the one on the keypad.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && focusWidget() == chartMaximum_) {
    ApplyChartMaximum();
    return;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
    EndDialog();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CVantopelDlg::closeEvent(QCloseEvent* event) {
  EndDialog();
  QDialog::closeEvent(event);
}

// Saves what the windows show before they are hidden and before the file closes. The timer is
// stopped first so that no tick falls into the shutdown, and its id is zeroed so that a second
// call does not stop it again.
void CVantopelDlg::EndDialog() {
  if (timerId_) killTimer(timerId_);
  timerId_ = 0;
  settings_.m_dlgMainPos = {x(), y()};
  if (info_) info_->SavePlacement();
  settings_.m_eScaleMode = chart_->Model().Zoom();
  settings_.Save();
  files_->CloseMediaFile();
  if (info_) info_->hide();
  done(QDialog::Accepted);
}

void CVantopelDlg::dragEnterEvent(QDragEnterEvent* event) {
  // Qt delivers a drop only where the entering drag was accepted, so this decides what dropEvent
  // gets to see.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CVantopelDlg::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // Only the first of several dropped items counts; if it is not a local file, nothing is opened,
  // even if later ones are.
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  OpenMediaFile(urls.first().toLocalFile().toStdString());
  event->acceptProposedAction();
}

void CVantopelDlg::wheelEvent(QWheelEvent* event) {
  // Turning the wheel away from the user gives a positive value and steps forward. Step itself
  // ignores the call when no file is open.
  Step(event->angleDelta().y() > 0);
  QDialog::wheelEvent(event);
}

void CVantopelDlg::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // Qt sends change events of other kinds too, some perhaps before the constructor has made
  // files_, so the type is tested before any member is used.
  if (event->type() != QEvent::WindowStateChange) return;
  const bool open = files_->FileOpen();
  if (isMinimized()) {
    // m_bDlgInfoVisible is left alone here, so restoring knows whether to bring the window back.
    if (info_) info_->hide();
    if (open) bridge_->ShowVideoWindow(false);
    return;
  }
  if (settings_.m_bDlgInfoVisible && info_ && open) info_->show();
  if (open) bridge_->ShowVideoWindow(true);
  // Pictures shown while minimised were skipped in OnEngineMessage, so the fields catch up here.
  UpdateFrameInfo();
}

void CVantopelDlg::contextMenuEvent(QContextMenuEvent* event) { contextMenu_->exec(event->globalPos()); }

void CVantopelDlg::timerEvent(QTimerEvent* event) {
  if (event->timerId() != timerId_ || !files_->FileOpen()) return;
  // Takes the reading that an earlier refresh brought and then asks for the next, so the timer
  // does not wait for the engine. The state seen here can be about a second old.
  const int state = bridge_->PlayerState();
  bridge_->RefreshPlayerState();
  // Reads the flag and clears it in one step, so exactly one reading is discarded after
  // ExpectPlayerState.
  if (std::exchange(skipStateTick_, false)) return;
  // Updates on a change only, which spares the controls a full update each second.
  if (state != lastPlayerState_) {
    lastPlayerState_ = state;
    UpdateControls();
  }
}
