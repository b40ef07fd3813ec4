#pragma once
// The user interface's side of the engine: commands go to the engine's
// control thread and return at once; what the engine has to say comes back
// as queued signals, keyed by the owner's message numbers (WM_USER + n).
// The GUI thread never calls the graph, a filter or a view and never waits
// for the engine; it reads the frame list, the figures and the current
// position directly from Navigator().

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <memory>
#include <string>

#include "mainprog/backend/engine_thread.h"
#include "mainprog/backend/navigator.h"
#include "mainprog/backend/qt/index_creation_call.h"
#include "mainprog/backend/qt/video_window.h"
#include "mainprog/views/tree/header_tree_target.h"
#include "platform/com/com_ptr.h"

class EngineBridge : public QObject,
                     public NavigatorOwner,
                     public GraphOwner,
                     public Notifier,
                     public MbRectQuery {
  Q_OBJECT

 public:
  // None is owned; all outlive the bridge. The progress display (none when
  // null) is called on the engine thread.
  EngineBridge(SettingsStore* settings, CodecViewFactory* views, VideoWindowFactory* windows,
               QObject* parent = nullptr, ProgressSink* progress = nullptr);
  ~EngineBridge() override;

  // Opens `mediaFile` with `indexFile`; the index is built first when
  // `buildIndex` (a media file opened) and read when not (an index file
  // opened). Answers with opened().
  void Open(const std::string& indexFile, const std::string& mediaFile, bool buildIndex);
  // Closes the stream. When no other is opened within kReturnPagesAfterMs,
  // the heap's free pages go back to the system (freePagesReturned()):
  // a stream opened right away reuses them instead of faulting them in.
  void Close();
  static constexpr int kReturnPagesAfterMs = 1000;
  // Navigation: the latest one given while another runs replaces any
  // waiting one. Answer with positioned().
  void GoToFrame(int32_t position, bool force);
  void Step(bool forward);
  // The first or the last picture as the navigator chooses it (by the
  // navigation mode; a last picture that cannot be reached gives way to
  // the one before).
  void GoToEnd(bool last);
  void PlayPause();
  void PauseAndWait(int attempts);
  void SetUseClock(bool useClock);
  // Answers with pictureSaved().
  void SavePicture(const std::string& path);
  void SaveStatistics(const std::string& path);
  void ShowVideoWindow(bool show);
  // The video window takes the size of the published video scale.
  void UpdateVideoWindowSize();
  // The player state as last read on the engine thread (kPlayerFailed
  // before the first read); RefreshPlayerState reads it again.
  int PlayerState() const { return playerState_.load(std::memory_order_acquire); }
  void RefreshPlayerState();
  // Hands the open graph (none without a file) to the developer graph
  // viewer, made on first use and kept; answers with graphDescribed().
  void DescribeGraph();
  // Fills the Headers tree and the selected macroblock's text on the engine
  // thread; answers with headersFilled() and mbInfo().
  void RequestInfoPages(bool headers, bool mb);
  // Ends a running index step as cancelled.
  void CancelIndexing();
  // Has the index step run by `view` (the index-creating dialog), which
  // outlives the bridge; before the first Open. Without a view the engine
  // builds the index itself and tells its progress with indexProgress().
  void SetIndexCreationView(IndexCreationView* view);

  // The video window's question for the macroblock under a picture point,
  // answered on the engine thread by the codec view (the latest point
  // wins); no answer without a view.
  void QueryMbRect(int x, int y, std::function<void(RECT)> answer) override;

  const CMNavigator& Navigator() const { return navigator_; }
  // Runs `command` on the engine thread after everything given before it
  // (tests and shutdown use it to wait).
  void Flush() { engine_.RunAndWait([] {}); }

 signals:
  void engineMessage(int message);
  void opened(qint32 result, qint32 kind);
  void positioned(qint32 result, qint32 position);
  void pictureSaved(qint32 result);
  void message(const QString& text, const QString& caption, int icon);
  void indexProgress(int percent);
  // The viewer's text, or the failure and whether the viewer itself could
  // not be made.
  void graphDescribed(qint32 result, bool created, const QString& text);
  void headersFilled(TreeSnapshotPtr snapshot);
  void mbInfo(const QString& text);
  // The heap's free pages went back after a close.
  void freePagesReturned();

 private:
  // NavigatorOwner, on the engine thread.
  bool MustBuildIndex() override { return buildIndex_; }
  int RunIndexCreation(int32_t kind, const std::string& mediaFile, const std::string& indexFile) override;
  void SetMediaFileName(const std::string&) override {}
  void SetIndexFileName(const std::string&) override {}
  // GraphOwner, on engine and streaming threads.
  void Post(EngineMessage message) override;
  void ResetColourMode() override;
  // Notifier: shown by the user interface, never awaited.
  void Message(const std::string& text, const std::string& caption, MessageIcon icon) override;

  SettingsStore* settings_;
  CMNavigator navigator_;
  bool buildIndex_ = false;  // engine thread only
  std::atomic<bool> cancelIndexing_{false};
  std::atomic<int> playerState_{kPlayerFailed};
  ComPtr<IUnknown> graphViewer_;  // engine thread only
  HeaderTreeTarget headerTree_{RGB(0, 0, 0), RGB(128, 128, 128)};  // engine thread only
  std::unique_ptr<IndexCreationCall> indexCall_;
  QTimer returnPages_;  // runs from a close to the next open
  // Last member: its thread ends before anything it uses goes.
  EngineThread engine_;
};
