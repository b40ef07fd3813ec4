#pragma once
// Sablemere's main dialog (" Veloran Video Sablemere"): the two sources'
// paths and open buttons, the transport, display, crop, offset and metric
// controls, and the context menu standing for the window's system menu. It
// is a view over the comparison session: every command is posted to the
// session's thread, and the session's state comes back as a queued signal,
// so the dialog never waits for the session.

#include <QDialog>
#include <QPoint>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <map>

#include "qualitycmp/core/control_states.h"
#include "qualitycmp/core/sablemere_session.h"
#include "qualitycmp/shell/maindlg/sablemere_windows.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;
class QSpinBox;
class Prompter;

// The dialogs the main dialog opens, handed in by the program (tests give
// their own). An empty function leaves the command without effect.
struct SablemereDialogs {
  // The settings dialog, modal; true when it closed with OK.
  std::function<bool(QWidget* parent)> settings;
  // The task-list dialog, modal.
  std::function<void(QWidget* parent)> taskList;
  // Opens the help page; false when nothing could open it.
  std::function<bool(const QUrl& url)> openUrl;
};

class CSablemereDlg : public QDialog {
  Q_OBJECT

 public:
  // System-menu commands (the identifiers of the window's system menu).
  static constexpr int kMenuAlign = 32, kMenuSettings = 16, kMenuTaskList = 112, kMenuCloseBoth = 96,
                       kMenuCloseSecond = 128, kMenuAbout = 64;

  // `programFolder` holds "Sablemere.html". The session, windows and
  // prompter outlive the dialog.
  CSablemereDlg(SablemereSession* session, SablemereWindows* windows, Prompter* prompter, SablemereDialogs dialogs,
                QString programFolder, QWidget* parent = nullptr);
  ~CSablemereDlg() override;

  // The file the command line names, opened at the first paint.
  void SetCommandLineFile(const QString& path);

  // Operations the task list and the file choices use.
  void OpenFirstSource(const QString& path, const QString& ext, bool quiet, bool isGraphFile = false);
  void OpenSecondSource(const QString& path, const QString& ext, bool quiet, bool isGraphFile = false);
  void CloseBothStreams();
  void CloseSecondStream();
  // Reads the stored settings into the dialog and the session.
  void LoadSettings(bool suppressDialog);
  // Saves the position, visualisation and last folders.
  void SaveWindowState();
  // A system-menu command by identifier (what the context menu sends).
  void SystemCommand(int id);
  // Alt+1, Alt+2, Alt+3: raise window 1, 2 or 3; Alt+4 the dialog.
  void RaiseWindow(int number);
  // The crop drag of a window (the "Result" window's signals): start or
  // move/release.
  void CropStarted();
  void CropMoved();
  // The settings dialog; on OK the window state is saved and the settings
  // read again.
  void RunSettings();
  // A picture window came or went: the scale and visualisation apply again.
  void WindowsChanged();
  // A graph view is up: the transport and display controls wait for it.
  void GraphViewShown();
  // A graph view closed: controls back and rewound.
  void GraphViewClosed();

  SablemereSession& Session() { return *session_; }
  const QString& FirstPathFolder() const { return firstPathFolder_; }
  const QString& SecondPathFolder() const { return secondPathFolder_; }
  // The task list remembers the sources it opened as the last paths.
  void SetPathFolder(int number, const QString& path) { (number == 1 ? firstPathFolder_ : secondPathFolder_) = path; }
  // The system menu as the context menu shows it.
  QMenu* SystemMenu() const { return systemMenu_; }
  // The extension the dialog takes from a path: up to four characters after
  // its last ".".
  static QString Extension(const QString& path);

 signals:
  // The session published a new state (queued from the session's thread).
  void StateChanged();
  // A graph button asks for the view of source 1 or 2 (the views are
  // made by whoever shows them).
  void GraphViewRequested(int number);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Layout (sablemere_dlg_layout.cpp).
  void BuildControls();
  void BuildSystemMenu();
  void AddToolTips();
  QWidget* Control(int id) const;

  // Commands (sablemere_dlg_commands.cpp).
  // Either open button asks for a metric first while none is selected.
  bool MetricsSelected();
  void OnLoadFirst();
  void OnLoadSecond();
  void OnRun();
  void OnPause();
  void OnStep(TransportCommand command);
  void OnBackward();
  void OnSliderReleased(int moved);
  void OnDump();
  void OnStopDumping();
  void OnOffsetChanged(bool rows);
  void OnGraphButton(int number);
  void OnHelp();
  void Align();
  void RunTaskList();
  void About();

  // Display controls and state (sablemere_dlg_display.cpp).
  void WireDisplayControls();
  void OnChannel();
  void OnVisualisation();
  void OnScale();
  void OnCropCombo();
  // The crop controls enabled for the crop combo's mode.
  void ShowCropControls();
  void OnCropEdit();
  void OnCropByMouse(bool on);
  void CropByMouseOff();
  void SendCrop();
  void ApplyState();
  void ApplyTransport(TransportState state);
  void ApplyCommand(TransportCommand command);
  void Apply(const std::vector<ControlSetting>& settings);
  void SetTransportAndDisplay(bool enabled);
  ControlConditions Conditions() const;
  int Visualisation() const;
  void FirstSourceOpened();
  void SecondSourceOpened();
  void SourcesClosed();

  SablemereSession* const session_;
  SablemereWindows* const windows_;
  Prompter* const prompter_;
  const SablemereDialogs dialogs_;
  const QString programFolder_;

  std::map<int, QWidget*> controls_;
  QMenu* systemMenu_ = nullptr;
  std::map<int, QAction*> menuItems_;

  SessionState shown_;  // the state the controls show
  TransportState controlsState_ = TransportState::kStopped;  // the transport state the controls were set to
  bool commandPending_ = false;  // a step or seek set the controls; its pair gives them back
  bool firstPaint_ = true;
  bool firstLoad_ = true;
  QString commandLinePath_;
  QString firstPathFolder_, secondPathFolder_;
  bool indexingMpeg_ = false;
  bool cropByMouse_ = false;
  bool updating_ = false;  // the dialog itself writes controls: no handler runs
  std::atomic<bool> statePending_{false};
  bool dragging_ = false;
  QPoint dragOffset_;
};
