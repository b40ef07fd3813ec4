#pragma once
// Pelisk's main dialog: menu, toolbar and accelerators, the chart bar and
// the current picture's fields, the navigation buttons, and the file
// commands. Every engine call goes through the bridge; its answers and
// messages arrive as signals and bring the controls up to date.

#include <QDialog>
#include <QPointer>
#include <map>
#include <memory>
#include <string>

#include "mainprog/backend/settings_store.h"
#include "mainprog/shell/main_dialog_port.h"
#include "mainprog/shell/info/info_dlg.h"
#include "mainprog/shell/maindlg/control_state.h"
#include "mainprog/shell/maindlg/hidden_mode.h"
#include "mainprog/shell/maindlg/main_dialog_files.h"

class BridgeShellEngine;
class CDlgFindFrame;
class FrameLookup;
class IndexCreatingView;
class ProgressDialogSink;
class CChartBarCtrl;
class CScaledScrollBar;
class CodecViewFactory;
class EngineBridge;
class NavigatorChartSource;
class Prompter;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;
class QToolBar;
class QtVideoWindowFactory;
struct SaveDialogRequest;

class CVantopelDlg : public QDialog, public MainDialogPort, public ShellSurface {
  Q_OBJECT

 public:
  // `store` publishes the settings to the engine; none is owned.
  CVantopelDlg(const AppSettings& settings, SettingsStore* store, CodecViewFactory* views, Prompter* prompter,
               QWidget* parent = nullptr);
  ~CVantopelDlg() override;

  // Closes the open file and opens `path` (media or index file); a failure
  // shows its message and leaves nothing open.
  HRESULT OpenMediaFile(const std::string& path);
  void CloseMediaFile() { files_->CloseMediaFile(); }
  // Runs a command of the menu, the toolbar, the accelerators or the
  // context menu, as a click does.
  void RunCommand(int id);

  // MainDialogPort.
  void GoToFrame(int32_t index, bool ensureVisible, bool force) override;
  std::optional<FrameRecord> CurrentFrame() const override;
  AppSettings& Settings() override { return settings_; }
  void UpdateInfoWindow(bool force) override;
  void InfoWindowHidden() override;

  void UpdateControls() override;
  void UpdateFrameInfo();

  // The engine's and the video window's messages (WM_USER + n).
  void OnEngineMessage(int message);
  void OnWindowMessage(int message);

  QAction* Action(int id) const;
  EngineBridge& Bridge() { return *bridge_; }
  const MainDialogFiles& Files() const { return *files_; }
  CDlgInfo* InfoWindow() const { return info_; }
  bool InternalMode() const { return settings_.m_bInternalMode != 0; }
  QMenu* ContextMenu() const { return contextMenu_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void changeEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  // ShellSurface.
  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
  void SetBusy(bool busy) override;
  void ResetChart() override;
  void RecentFilesChanged() override;
  void ActivateWindows() override;

  void BuildMenu();
  void BuildToolbar();
  void BuildControls();
  void ConnectEngine();
  void OnPositioned(qint32 result, qint32 position);
  void Step(bool forward);
  // Shows (pushes) or takes back one wait cursor of this dialog's.
  void WaitCursor(bool shown);
  void PositionWait(bool waiting);
  void GoToEnd(bool last);
  void PlayPause();
  // Takes `state` as the player's until the engine's own answer to a
  // state query made now arrives.
  void ExpectPlayerState(int state);
  void ApplyChartMaximum();
  void UpdateMenuAndToolbar();
  void UpdateChartLabels();
  // The settings reach the engine, then the picture is drawn again.
  void PublishSettings(bool redrawPicture);
  void FlipOverlay(int id);
  void FeedLetter(char letter);
  void ShowFindFrame();
  void ShowGraphViewer();
  void OnGraphDescribed(qint32 result, bool created, const QString& text);
  QString AskSaveFile(const SaveDialogRequest& dialog);
  void SaveIndex();
  void SaveStatistics();
  void SavePicture();
  void ShowHelp();
  void ShowAbout();
  void ShowDropDown(int id);
  void EndDialog();
  ShellState State() const;

  AppSettings settings_;
  SettingsStore* store_;
  Prompter* prompter_;
  std::unique_ptr<QtVideoWindowFactory> windows_;
  std::unique_ptr<ProgressDialogSink> progress_;
  std::unique_ptr<IndexCreatingView> indexView_;
  std::unique_ptr<EngineBridge> bridge_;
  std::unique_ptr<FrameLookup> lookup_;
  std::unique_ptr<BridgeShellEngine> engine_;
  std::unique_ptr<MainDialogFiles> files_;
  std::unique_ptr<NavigatorChartSource> chartSource_;
  HiddenModeLetters letters_;
  bool updateStatWhenPlay_ = true;
  bool helpShown_ = false;
  bool h264View_ = false;
  bool ensureVisibleOnArrival_ = true;
  int waitCursors_ = 0;  // shown and not yet taken back
  bool positionWaiting_ = false;  // a move's answer is awaited
  int lastPlayerState_ = -1;
  bool skipStateTick_ = false;
  int timerId_ = 0;

  std::map<int, QAction*> actions_;
  QMenu* recentMenu_ = nullptr;
  QMenu* contextMenu_ = nullptr;
  QToolBar* toolbar_ = nullptr;
  CChartBarCtrl* chart_ = nullptr;
  CScaledScrollBar* scroll_ = nullptr;
  QSlider* zoom_ = nullptr;
  QLabel* firstShown_ = nullptr;
  QLabel* lastShown_ = nullptr;
  std::map<int, QLineEdit*> fields_;  // 1006 … 1011
  QLabel* typePicture_ = nullptr;
  QLabel* scaleLabels_[3] = {};
  QLineEdit* chartMaximum_ = nullptr;
  std::map<int, QPushButton*> buttons_;  // 1077, 1012, 1013, 1076, 1035, 1025, 1024
  QComboBox* mode_ = nullptr;
  QPointer<CDlgInfo> info_;
  QPointer<CDlgFindFrame> find_;
};
