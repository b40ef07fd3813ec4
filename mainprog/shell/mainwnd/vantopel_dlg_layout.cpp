// Pelisk's main dialog: its construction, menus, toolbar and controls, and
// the wiring to the engine.
#include "mainprog/shell/mainwnd/vantopel_dlg.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "mainprog/backend/graph/graph_manager.h"
#include "mainprog/backend/qt/engine_bridge.h"
#include "mainprog/backend/qt/qt_video_window_factory.h"
#include "mainprog/shell/chart/chart_bar_ctrl.h"
#include "mainprog/shell/chart/navigator_chart_source.h"
#include "mainprog/shell/chart/scaled_scroll_bar.h"
#include "mainprog/shell/find/frame_lookup.h"
#include "mainprog/shell/indexing/index_creating_view.h"
#include "mainprog/shell/indexing/progress_dlg.h"
#include "mainprog/shell/maindlg/command_ids.h"
#include "mainprog/shell/maindlg/command_tables.h"
#include "mainprog/shell/mainwnd/bridge_shell_engine.h"
#include "mainprog/shell/mainwnd/pictures.h"
#include "mainprog/shell/mainwnd/window_placement.h"

using namespace pelisk_cmd;

namespace {

// The position in this list is the value kept in m_eNavigationMode, so "I" is 2. Reordering the
// names would change the meaning of saved settings.
constexpr const char* kModes[] = {"Display", "Stream", "I", "P", "B", "IP"};

}  // namespace

CVantopelDlg::CVantopelDlg(const AppSettings& settings, SettingsStore* store, CodecViewFactory* views,
                           Prompter* prompter, QWidget* parent)
    : QDialog(parent), settings_(settings), store_(store), prompter_(prompter) {
  setObjectName(QStringLiteral("id_102"));
  setWindowTitle(QStringLiteral("Pelisk"));
  setWindowIcon(ProgramIcon());
  setAcceptDrops(true);
  // The store gets the settings before the window factory and the engine bridge are built on it.
  store_->Publish(settings_);
  // The factory and the bridge need each other. The factory is made first because the bridge takes
  // it in its constructor, and the bridge is handed back to it through the two setters below.
  windows_ = std::make_unique<QtVideoWindowFactory>(store_, nullptr, prompter_, this);
  progress_ = std::make_unique<ProgressDialogSink>(this);
  indexView_ = std::make_unique<IndexCreatingView>(prompter_, this);
  bridge_ = std::make_unique<EngineBridge>(store_, views, windows_.get(), nullptr, progress_.get());
  bridge_->SetIndexCreationView(indexView_.get());
  windows_->SetMbRectQuery(bridge_.get());
  windows_->SetNotifier(bridge_.get());
  // The lookup, like the chart source further down, works on the bridge's navigator and so can
  // only be made once the bridge exists.
  lookup_ = std::make_unique<NavigatorFrameLookup>(bridge_->Navigator());
  engine_ = std::make_unique<BridgeShellEngine>(bridge_.get());
  // files_ receives the address of settings_, not a copy, so both sides work on one set of
  // settings. It also gets this dialog as the surface for its messages and updates.
  files_ = std::make_unique<MainDialogFiles>(engine_.get(), this, &settings_);
  chartSource_ = std::make_unique<NavigatorChartSource>(&bridge_->Navigator());

  BuildMenu();
  BuildToolbar();
  BuildControls();
  ConnectEngine();

  // The chart starts empty, at the remembered zoom.
  chart_->Attach(chartSource_.get(), scroll_);
  if (settings_.m_bRememberScaleMode) {
    // The zoom is set on the model directly as well as on the slider, because the slider's handler
    // ignores changes while no file is open.
    chart_->Model().SetZoom(settings_.m_eScaleMode);
    zoom_->setValue(settings_.m_eScaleMode);
  }
  info_ = new CDlgInfo(this, parentWidget());
  info_->setWindowIcon(windowIcon());
  windows_->KeepClearOf(info_);
  PlaceInWorkArea(info_, {settings_.m_dlgInfoPos.x, settings_.m_dlgInfoPos.y});
  // The recent files menu needs both files_ and the menu made in BuildMenu, and UpdateControls
  // runs after all the controls have been built.
  RecentFilesChanged();
  UpdateControls();
  // One tick a second drives timerEvent. It starts last, when everything the handler uses is in
  // place.
  timerId_ = startTimer(1000);
}

// The reset is explicit because the engine has to go first, whatever the order of the members. The
// closing loop ends only because WaitCursor(false) lowers waitCursors_ each time.
CVantopelDlg::~CVantopelDlg() {
  // The engine ends before the windows and views it draws into.
  bridge_.reset();
  // A window of its own (no parent), so this dialog owns it.
  delete info_.data();
  // Answers that never came (the engine ended first) leave no wait cursor.
  while (waitCursors_ > 0) WaitCursor(false);
}

// ---- building ---------------------------------------------------------

void CVantopelDlg::BuildMenu() {
  auto* bar = new QMenuBar(this);
  // menus holds the open menu at each depth. An entry of depth 1 goes into menus[0], and a submenu
  // of depth 1 becomes menus[1], the owner of the depth 2 entries that follow it. Three slots
  // allow submenus down to depth 2.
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
      // The table text has the form name, tab, hint. The part before the tab is the label and the
      // part after it is shown as the shortcut.
      QAction* action = owner->addAction(text);
      action->setObjectName(QStringLiteral("cmd_%1").arg(entry.id));
      const QString hint = QString::fromLatin1(entry.text).section(QLatin1Char('\t'), 1);
      if (!hint.isEmpty()) action->setShortcut(QKeySequence(hint));
      action->setShortcutContext(Qt::WidgetShortcut);  // the accelerators fire, not the hints
      // The id is copied because entry does not outlive the loop, while the lambda lives as long
      // as the action.
      const int id = entry.id;
      connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
      // The actions are kept by id, so that BuildToolbar can put the same ones on the toolbar.
      actions_[id] = action;
      if (id == kClose) {
        // "Recent Files" goes two places after "&Close".
        recentMenu_ = new QMenu(QStringLiteral("Recent Files"), owner);
        recentMenu_->setObjectName(QStringLiteral("recentFiles"));
      }
      // The submenu made at "&Close" is put in when "Exit" arrives, directly before it, since
      // insertMenu needs an action that is already in the menu.
      if (id == kExit && recentMenu_) owner->insertMenu(action, recentMenu_);
    }
  }
  // Each id here must have come up in the menu table above, as actions_[id] is used without a test
  // for null. The colour modes are four consecutive ids, in the order RunCommand counts them.
  for (int id : {kPairMb, kSolidFields, kAverageBitrate, kInstantBitrate, kCurrentBitrate, kCoefficientsSize, kMvSize,
                 kIPredSize, kInfo, kColourYuv, kColourYuv + 1, kColourYuv + 2, kColourYuv + 3, kScale25, kScale50,
                 kScale100, kScale200, kScale400, kSliceBoundaries, kPartitions, kMotionVectors, kQuantizer, kMbTypes,
                 kMbSize})
    actions_[id]->setCheckable(true);
  layout();  // none yet: BuildControls makes it and takes the bar
  // The bar is passed on as a property, since there is no layout yet to hold it; BuildControls
  // reads it under the same name.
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
    // Window context lets the key work whichever control in the dialog has the focus. The action
    // also has to be added to the dialog, or its shortcut would never fire.
    accel->setShortcutContext(Qt::WindowShortcut);
    const int id = entry.id;
    connect(accel, &QAction::triggered, this, [this, id] { RunCommand(id); });
    addAction(accel);
    actions_[id] = accel;
  }

  // F1 asks for help as the Help menu does.
  auto* help = new QAction(this);
  help->setObjectName(QStringLiteral("key_help"));
  help->setShortcut(QKeySequence::HelpContents);
  help->setShortcutContext(Qt::WindowShortcut);
  connect(help, &QAction::triggered, this, [this] { ShowHelp(); });
  addAction(help);

  // The menu starts with the About item alone; FeedLetter appends the hidden items later.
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
    if (entry.dropDown) {
      // A drop-down has no menu action of its own, so it gets a button. The action that addWidget
      // returns is what actions_ keeps, as it stands for the button on the toolbar.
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
      // The menu's own action is reused, so menu item and toolbar button share their enabled and
      // checked state. This needs BuildMenu to have run; at throws for an id it did not register.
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
  // Five steps, 0 to 4, which are passed unchanged to SetZoom.
  zoom_->setRange(0, 4);
  firstShown_ = new QLabel(QStringLiteral("na"), this);
  firstShown_->setObjectName(QStringLiteral("id_1005"));
  lastShown_ = new QLabel(QStringLiteral("na"), this);
  lastShown_->setObjectName(QStringLiteral("id_1004"));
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
    // Two fields share a grid row, each as label and edit. "Gop" is entry 2, so it goes to row 1
    // with its label in column 0 and its edit in column 1; "Size" follows in columns 2 and 3.
    grid->addWidget(new QLabel(QString::fromLatin1(f.label), this), row / 2, (row % 2) * 2);
    grid->addWidget(edit, row / 2, (row % 2) * 2 + 1);
    ++row;
  }
  typePicture_ = new QLabel(this);
  typePicture_->setObjectName(QStringLiteral("id_1015"));
  typePicture_->setMinimumSize(24, 24);
  // The six fields fill rows 0 to 2, so the type goes to row 3.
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
    // An auto-default button with the focus would take Enter as a click. With this off, Enter goes
    // on to keyPressEvent, which ends the dialog.
    button->setAutoDefault(false);
    buttons_[b.id] = button;
    buttons->addWidget(button);
  }
  // This button stays hidden until FeedLetter turns internal mode on.
  buttons_[1024]->hide();
  for (const auto& [id, icon] : {std::pair{1077, 158}, {1012, 147}, {1013, 146}, {1076, 159}, {1035, 148}})
    buttons_[id]->setIcon(ButtonIcon(icon));
  mode_ = new QComboBox(this);
  mode_->setObjectName(QStringLiteral("id_1014"));
  for (const char* mode : kModes) mode_->addItem(QString::fromLatin1(mode));
  // A saved value outside the list is brought into 0 to 5, the indexes of the six modes: 9 becomes
  // 5. The handler is connected further down, so this does not publish anything.
  mode_->setCurrentIndex(std::clamp(settings_.m_eNavigationMode, 0, 5));
  buttons->addWidget(new QLabel(QStringLiteral("Mode"), this));
  buttons->addWidget(mode_);
  buttons->addStretch();

  auto* scale = new QVBoxLayout;
  scale->addWidget(chartMaximum_);
  // Added from 2 down to 0, so scaleLabels_[2] is at the top and scaleLabels_[0] at the bottom,
  // with equal stretch.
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
  // The layout takes over the menu bar that BuildMenu left in the property, so BuildMenu has to
  // come first; toolbar_ on the next line likewise needs BuildToolbar.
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
    // Without a file the slider may move but the chart does not follow; the constructor therefore
    // sets the remembered zoom itself.
    if (!files_->FileOpen()) return;
    chart_->Model().SetZoom(value);
    UpdateChartLabels();
  });
  connect(scroll_, &QScrollBar::actionTriggered, this, [this] { UpdateChartLabels(); });
}

void CVantopelDlg::ConnectEngine() {
  // h264View_ is set before files_ hears of the result, so that whatever OnOpened updates already
  // sees the new kind. A failed open or a missing player leaves it false.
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
  // The headers are an answer from the engine and may come when the file is closed already; they
  // are then dropped, so that info_ does not show an old file's data. The block text below is
  // guarded in the same way.
  connect(bridge_.get(), &EngineBridge::headersFilled, this, [this](const TreeSnapshotPtr& snapshot) {
    if (info_ && files_->FileOpen()) info_->SetHeaders(snapshot);
  });
  connect(bridge_.get(), &EngineBridge::mbInfo, this, [this](const QString& text) {
    if (!info_ || !files_->FileOpen()) return;
    info_->SetPageText(kInfoMb, text);
    info_->RefreshPages();
  });
}
