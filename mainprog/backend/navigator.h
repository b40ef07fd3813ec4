#pragma once
// CMNavigator: Pelisk's open stream as a list of pictures. It builds the
// frame list from a frame-index source, moves between pictures in six
// navigation modes by seeking its player, finds pictures by offset and time,
// takes each shown picture's statistics from the streaming thread, and
// writes the statistics file and texts.
//
// Threads: everything runs on the engine's control thread except
// StoreStatistics and the time look-ups of the per-frame path (the
// streaming thread) and the copies they race with. The list and maps never
// change while the stream is open, and the graph is gone before they are
// emptied.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "mainprog/backend/frame_index_source.h"
#include "mainprog/backend/frame_list.h"
#include "mainprog/backend/graph/graph_manager.h"
#include "mainprog/backend/navigator_ports.h"
#include "mainprog/backend/settings_store.h"
#include "mainprog/backend/statistics_store.h"

class CMNavigator {
 public:
  CMNavigator(SettingsStore* settings, ProgressSink* progress, Notifier* notifier);
  ~CMNavigator();

  // What Open needs to build a graph: the owner, and the parts every graph
  // manager is made with (its navigator is this one). Neither is owned.
  void SetEngine(NavigatorOwner* owner, const GraphManagerParts& parts);

  // Opens a stream: builds its graph, has its index made when the owner
  // says so, fills the frame list and pauses on the first picture. The
  // media file's own error when it cannot be read; E_FAIL otherwise. *kind
  // gets the stream kind.
  HRESULT Open(const std::string& indexFile, const std::string& mediaFile, int32_t* kind);
  // The media file an index file names: S_OK, or the reader's answer.
  static HRESULT GetMediaFileFromIndex(const std::string& indexFile, std::string* mediaFile);
  CGraphManager* Player() const { return manager_.get(); }
  // After a failed Open: the FourCC of the video no decoder of the program
  // takes (empty for any other failure).
  const std::string& UndecodedVideoFormat() const { return undecodedVideo_; }

  // Playing and pausing; E_POINTER when no stream is open.
  HRESULT PlayPause();
  HRESULT PauseAndWait(int attempts);
  // The player state (kPlayerFailed with no stream open).
  int GetPlayerState();
  HRESULT SetUseClock(bool useClock);
  HRESULT RenderFrame();
  HRESULT UpdateVideoWindowSize();
  HRESULT ShowVideoWindow(int showCommand);
  HRESULT FillHeadersTree(HeaderTreeTarget* target);
  HRESULT GetMbInfoText(std::string* text);
  HRESULT SavePicture(const std::string& path);

  // The frame-list half of opening a stream: takes an opened source, builds
  // the list and its maps, the rate check and the averages, and opens.
  // E_FAIL for an empty list.
  HRESULT OpenFrameList(std::unique_ptr<CFrameIndexSource> source, NavigatorPlayer* player, int32_t kind,
                        const std::string& mediaFile, int64_t mediaFileSize);
  // The stream's duration as the player gives it; never shorter than the
  // list's last picture time (a cut capture's player may say less), which
  // then lasts one frame period.
  void SetDuration(int64_t duration);
  void Close();
  bool IsOpen() const { return opened_.load(std::memory_order_acquire); }

  int32_t GetFrameCount() const { return static_cast<int32_t>(list_.records.size()); }
  // Copies, so the streaming thread's statistics never tear a reader's record.
  std::optional<FrameRecord> GetFrame(int32_t i) const;
  std::optional<FrameRecord> GetCurrentFrame() const { return GetFrame(CurrentPosition()); }
  int32_t CurrentPosition() const { return current_.load(std::memory_order_acquire); }

  int32_t FrameIndexFromSample(int32_t number) const;
  // The list position of the picture with display number `number`; none
  // when no picture has it (past the last one, say).
  std::optional<int32_t> PositionOfNumber(int32_t number) const;
  int32_t FindFrameByOffset(int64_t offset) const;
  int32_t FindFrameByTime(int64_t time) const;
  // The display number of the picture whose sample time (the time the
  // demultiplexer stamps it with) lies nearest to `time`, no further off
  // than `tolerance`; none when the list is closed.
  std::optional<int32_t> NumberNearTime(int64_t time, int64_t tolerance) const;
  // The sample time of the picture with display number `number`.
  std::optional<int64_t> TimeOfNumber(int32_t number) const;
  // The position in frames the player seeks to for display number `number`
  // (in an AVI file the splitter's frames count dropped ones too); the
  // number itself when no picture has it.
  int32_t SeekFrameOf(int32_t number) const;
  // Half the time between two pictures, from the frame rate estimate.
  int64_t HalfFramePeriod() const;

  // 0 done or nothing to do, 1 target outside the list, E_FAIL seek failed.
  // A picture shown before the stream's first intra picture (a capture cut
  // inside a group of pictures) cannot be decoded: going to one goes to
  // that intra picture, the first one the decoder shows. When the first
  // seek to the stream's start shows a later picture (a cut capture with
  // periodic intra refresh waits for parameter sets and a recovery point),
  // that picture is the first shown instead, and the current one.
  HRESULT GoToFrame(int32_t i, bool force);
  HRESULT GoToPrevFrame();
  HRESULT GoToNextFrame();
  HRESULT GoToFirstFrame();
  HRESULT GoToLastFrame();

  // The streaming thread's entry: while open, the picture with display
  // number `number` becomes current and takes the statistics. False for an
  // unknown number, which changes nothing.
  bool StoreStatistics(int32_t number, const FrameStatistics& stats);
  int64_t UnknownStatisticsNumbers() const { return unknownNumbers_.load(); }

  double EstimateFrameRate(double fallback = 30.0) const { return list_.EstimateFrameRate(fallback); }
  const FrameFigures& Figures() const { return list_.figures; }
  int64_t Duration() const { return duration_; }
  int32_t Kind() const { return kind_; }

  // The three-operation frame-list interface.
  void ClearFrameList();
  int32_t FrameListCount() const { return GetFrameCount(); }
  // Appends number, index, gop, type, size, offset and time of `record`,
  // with fresh averages and statistics.
  void AppendFrameRecord(const FrameRecord& record);

  HRESULT SaveStatistics(const std::string& path);
  HRESULT GetPictureStatisticsText(std::string* text) const;
  HRESULT GetFileInfoText(std::string* text) const;

 private:
  // The step rule of `mode` from `c`; `c` when there is no target.
  int32_t StepTarget(int32_t mode, int32_t c, bool forward) const;
  HRESULT SeekTo(int32_t position);
  // `position`, or the first showable picture when it is shown before that one.
  int32_t ShowablePosition(int32_t position) const;
  // The previous or next picture by the navigation mode's rule.
  HRESULT Step(bool forward);
  std::shared_ptr<const AppSettings> Settings() const;
  // The frame list and its maps from `source`; E_FAIL for an empty list.
  HRESULT BuildFrameList(CFrameIndexSource& source, int32_t kind, int64_t mediaFileSize);
  // Opens the frame source the stream kind calls for.
  HRESULT OpenFrameSource(int32_t kind, const std::string& indexFile, const std::string& mediaFile,
                          int64_t mediaFileSize, std::unique_ptr<CFrameIndexSource>* source);
  // The index step; false (with the message) when it was cancelled.
  bool RunIndexStep(int32_t kind, const std::string& mediaFile, const std::string& indexFile);

  SettingsStore* settings_;
  ProgressSink* progress_;
  Notifier* notifier_;
  NavigatorPlayer* player_ = nullptr;
  NavigatorOwner* owner_ = nullptr;
  GraphManagerParts graphParts_;
  std::unique_ptr<CGraphManager> manager_;
  bool listBuilt_ = false;
  int lastPlayerState_ = kPlayerFailed;
  std::unique_ptr<CFrameIndexSource> source_;
  FrameList list_;
  std::string mediaFile_;
  int64_t mediaFileSize_ = 0;
  int32_t kind_ = kStreamNone;
  int64_t duration_ = 0;
  std::string undecodedVideo_;
  std::atomic<bool> opened_{false};
  std::atomic<int32_t> current_{0};
  // The position of the first picture the decoder can show, in stream order
  // (-1: none known, or the first pictures are decoded from one before the
  // list): the first intra picture, until the first seek to the start
  // shows a later one.
  int32_t firstShowable_ = -1;
  bool startSeen_ = false;  // a seek to the start has shown a picture
  // The position of the last picture given statistics (-1: none since the
  // seek began).
  std::atomic<int32_t> storedPosition_{-1};
  std::atomic<int64_t> unknownNumbers_{0};
  StatisticsStore stats_;
  mutable std::mutex statsMutex_;  // guards stats_
};
