#pragma once
// The syntax analyser's main window ("Veloran Tenvara"). It owns the element
// store, the analysis session of the open file with its byte source, and
// the element view; it opens a file (button, key O, drop, typed path,
// "Restart parse" or the command line), parses it on one worker thread,
// polls the progress every 100 ms and shows the stream information. Its
// buttons, keys, scroll bar and wheel drive the view; the tool dialogs name
// elements through the goto slots.
//
// Opening runs the format detection on the worker too, into a new source and
// session: only when it succeeds do they replace the open file's, so a file
// that cannot be read or detected leaves the previous one and its elements
// as they were.

#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "analyser/model/analysis_session.h"
#include "analyser/model/element_store.h"
#include "analyser/model/input_source.h"
#include "analyser/shell/element_view_geometry.h"
#include "analyser/shell/parse_thread.h"
#include "analyser/shell/prompter.h"

class CElementView;
class CHexDlg;
class CInterlivingDlg;
class CReportDlg;
class CSearchDlg;
class CStreamTree;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QToolButton;
class QTreeWidget;

class CAnalyzerDlg : public QWidget {
  Q_OBJECT

 public:
  // pendingFile opens once the window has shown (none when empty). The
  // prompter asks for files and shows messages (the real dialogs when null).
  explicit CAnalyzerDlg(const QString& pendingFile = QString(), std::unique_ptr<Prompter> prompter = nullptr,
                        QWidget* parent = nullptr);
  ~CAnalyzerDlg() override;

  // Stops any parse and opens path: its format is detected on the worker;
  // the parse starts when it is, "Can`t detect stream format!" shows when
  // it is not. A file that cannot be opened is named in an error box with
  // the reason. Ignored while another open runs.
  void OpenStream(const QString& path);
  // Starts or resumes the parse of the open file.
  HRESULT StartParsing();
  // Stops the worker and refreshes the list and the information text; true
  // when a worker was running.
  bool StopParsing();
  // Page and position of the scroll bar from the view.
  void UpdateScrollBar();

  // For the tool dialogs. The session is null until a file has opened.
  CAnalysisSession* Session() const { return session_.get(); }
  CElementStore& Store() { return store_; }
  CElementView* View() const { return view_; }
  // Path of the open file; empty while none is, and the file commands do nothing.
  const QString& FilePath() const { return filePath_; }
  bool IsOpening() const { return opening_; }
  // The Find dialog (made with the window, hidden); the HEX viewer, the
  // Report and the Times Dynamics dialogs (made by their commands, gone when
  // another file opens; null until then).
  CSearchDlg* FindDialog() const { return findDlg_; }
  CHexDlg* HexViewer() const { return hexDlg_; }
  CReportDlg* ReportDialog() const { return reportDlg_; }
  CInterlivingDlg* TimesDialog() const { return timesDlg_; }
  // The stream tree and its stream table.
  CStreamTree* StreamTree() const { return streamTree_; }
  bool IsParsing() const { return state_ == ParseState::kParsing && worker_.IsRunning(); }

 public slots:
  // A tool dialog names an element (connect queued): the Report dialog its
  // chosen packet, the Find dialog a match (-1 after an excerption or a
  // stop: the list shows from its first visible element), the Times Dynamics
  // dialog a picked point and, when second >= 0, the element to highlight.
  void OnGotoReportElement(qint64 element);
  void OnGotoSearchResult(qint64 element, int line);
  void OnGotoTimesElement(qint64 first, qint64 second);

 signals:
  // The list was scrolled by the user: its first element, where the next
  // text search starts.
  void viewScrolled(qint64 firstIndex);

 protected:
  // The byte source of a file to open (tests hand in slower or failing ones).
  virtual std::unique_ptr<CFileInputSource> MakeSource() const;

  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  enum class ParseState { kNoFile, kParsing, kPaused, kComplete, kFailed };

  // Construction (analyzer_dlg_layout.cpp).
  void CreateControls();
  void ConnectCommands();
  void RestorePlacement();
  // The stored outer rectangle on the screen, for a frame of that size.
  QRect PlacedOuter(const QSize& frame) const;
  // Makes the frame the stored outer rectangle once the frame is known.
  void FitRestoredFrame();

  // Opening and parsing (analyzer_dlg.cpp).
  void OpenFinished(HRESULT result);
  void DropOpening();
  void ParseFinished(HRESULT result);
  void OnProgressTimer();
  void UpdateInfoText();
  void ShowParseState(ParseState state);
  void OnFirstShow();

  // Commands and navigation (analyzer_dlg_commands.cpp).
  void OnOpen();
  void OnRestart();
  void OnStop();
  void OnStart();
  void OnShowAll();
  void OnHideAll();
  void SetAllVisible(bool visible);
  void ApplyTreeChecks();
  void UpdateOverheadText();
  void OnTypeCommand(int command, qint64 element);
  void OnSave();
  void OnReport();
  void OnTimes();
  void DestroyToolDialogsOfFile();
  void OnOpenAll();
  void OnCloseAll();
  void OnMenuCommand(int command, qint64 element);
  void OnFind();
  void OnFindNextText();
  void OnHex();
  void OnViewInHex(qint64 element);
  void CreateHexViewer();
  void OnAbout();
  void OnHelp();
  void OnScrollBarAction(int action);
  void Scroll(ScrollCommand command, int thumbPosition = 0);
  void AfterScroll(int position);
  void ReanchorView();
  void ReanchorFromScrollBar();
  bool HandleKey(int key);

  // The model: the store outlives the session whose elements it holds.
  CElementStore store_;
  std::unique_ptr<CFileInputSource> source_;
  std::unique_ptr<CAnalysisSession> session_;
  std::unique_ptr<Prompter> prompter_;

  // The file being opened, until its detection ends.
  std::unique_ptr<CFileInputSource> openingSource_;
  std::unique_ptr<CAnalysisSession> openingSession_;
  QString openingPath_;
  ParseState stateBeforeOpen_ = ParseState::kNoFile;
  bool opening_ = false;

  QString pendingFile_;
  bool firstShow_ = true;
  QRect storedOuter_;
  bool frameAwaited_ = false;
  bool viewFilled_ = false;
  ParseState state_ = ParseState::kNoFile;
  // The parse waits while the Save dialog writes the elements.
  bool parseHeldForSave_ = false;
  QString filePath_;
  int64_t fileSize_ = 0;
  // The "OverHead:" value of a multiplex; empty for elementary streams.
  std::string overhead_;

  QTimer progressTimer_;
  ParseThread worker_;

  // Tool dialogs (children of the window).
  CSearchDlg* findDlg_ = nullptr;
  CHexDlg* hexDlg_ = nullptr;
  CReportDlg* reportDlg_ = nullptr;
  CInterlivingDlg* timesDlg_ = nullptr;
  CStreamTree* streamTree_ = nullptr;

  // Controls, by resource id.
  CElementView* view_ = nullptr;
  QGroupBox* toolGroup_ = nullptr;          // 1000
  QToolButton* openButton_ = nullptr;       // 1004
  QToolButton* saveButton_ = nullptr;       // 1006
  QToolButton* restartButton_ = nullptr;    // 1030
  QToolButton* reportButton_ = nullptr;     // 1009
  QToolButton* findButton_ = nullptr;       // 1029
  QToolButton* hexButton_ = nullptr;        // 1031
  QToolButton* timesButton_ = nullptr;      // 1032
  QToolButton* exitButton_ = nullptr;       // 1005
  QGroupBox* infoGroup_ = nullptr;          // 1042
  QLineEdit* pathEdit_ = nullptr;           // 1036
  QPlainTextEdit* infoEdit_ = nullptr;      // 1037
  QGroupBox* progressGroup_ = nullptr;      // 1043
  QProgressBar* progressBar_ = nullptr;     // 1020
  QPushButton* stopButton_ = nullptr;       // 1007
  QPushButton* startButton_ = nullptr;      // 1008
  QGroupBox* packetsGroup_ = nullptr;       // 1039
  QPushButton* showAllButton_ = nullptr;    // 1016
  QPushButton* hideAllButton_ = nullptr;    // 1017
  QPushButton* openAllButton_ = nullptr;    // 1013
  QPushButton* closeAllButton_ = nullptr;   // 1012
  QTreeWidget* tree_ = nullptr;             // 1011
  QScrollBar* scrollBar_ = nullptr;         // 1003
};
