#pragma once
// The two-source comparison below its windows: two sources stepped in lock
// step, the picture pairs matched by picture number and measured with the
// selected metric plug-ins, the results file, the crop and the result
// picture. It runs on a thread of its own; every command is posted to that
// thread and returns at once, and the sources post their pictures to the
// same queue, so the caller never waits for a source.

#include <array>
#include <condition_variable>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "mainprog/backend/render/render_surface.h"
#include "qualitycmp/core/crop_region.h"
#include "qualitycmp/core/metric_plugins.h"
#include "qualitycmp/core/pair_source.h"
#include "qualitycmp/core/parallel_job.h"
#include "qualitycmp/core/picture_memory.h"
#include "qualitycmp/core/raw_pair_source.h"
#include "qualitycmp/core/results_file.h"
#include "qualitycmp/core/sablemere_settings.h"
#include "qualitycmp/core/session_queue.h"
#include "qualitycmp/core/session_ticker.h"
#include "qualitycmp/core/source_opener.h"
#include "qualitycmp/core/video_frame.h"

// The questions and messages of the session, answered by the dialog (or a
// test). Called on the session's thread.
class SessionPrompter {
 public:
  virtual ~SessionPrompter() = default;
  // What went wrong: a source refused, a file not written.
  virtual void Message(const std::string& text) = 0;
  // A question with Yes and No; true for Yes.
  virtual bool AskYesNo(const std::string& text) = 0;
  // Width, height and format of a raw first source, starting from the
  // stored ones; false when the user cancels.
  virtual bool AskRawParameters(RawParameters* parameters) = 0;
  // The settings dialog the first load asks for.
  virtual void ShowSettingsDialog() {}
  // News under its own caption (an index is complete).
  virtual void CaptionedMessage(const std::string& text, const std::string& caption) {
    (void)caption;
    Message(text);
  }
  // The main window's caption (indexing progress).
  virtual void SetCaption(const std::string& caption) { (void)caption; }
};

// What the dialog and the task runner read of the session.
struct SessionState {
  std::string file1, file2;  // empty while not open
  std::string mediaType;
  std::string formatShown;  // the label: the raw formats in use, else the stored one
  int width = 0, height = 0;
  bool stopped = true;
  bool held = true;
  bool endOfStream = false;
  bool busy = false;  // a pair is on its way
  int64_t shownNumber1 = -1, shownNumber2 = -1;  // picture numbers of the shown pair
  int64_t pairsComputed = 0;
  int64_t resultsPublished = 0;  // result pictures drawn, a redraw of the shown pair included
  std::string csvPath;
  std::array<std::string, 8> values;  // curY, curU, curV, cur, avgY, avgU, avgV, avg
  std::vector<std::string> metricNames;
  std::vector<std::string> problems;  // why the current comparison is not whole
  MetricRegion region;                // what the metrics measure
  int cropMode = 0;                   // 0 "Not use", 1 "Normal", 2 "Inverse"
  CropTexts cropTexts;                // X1, Y1, X2, Y2 as shown
  int position1 = 0, position2 = 0;   // per mille of each source
  bool positionable1 = false, positionable2 = false;  // false: raw, never positioned
  bool indexing = false;              // an index builds for a source: controls disabled
};

class SablemereSession final : public SourceEventSink {
 public:
  // Visualisation modes.
  static constexpr int kNoVisualisation = 0, kNoResultWindow = 1, kComparison = 2, kSubtraction = 3;

  // Without an opener only raw files open.
  SablemereSession(const MetricPluginHost* plugins, SessionPrompter* prompter, SourceOpener* opener = nullptr);
  ~SablemereSession() override;
  SablemereSession(const SablemereSession&) = delete;
  SablemereSession& operator=(const SablemereSession&) = delete;

  // Commands (posted; they run in order on the session thread).
  void LoadSettings(bool suppressDialog);
  // The stored settings with a task's metrics and without indexing, for a
  // task of the task list: the stored settings themselves stay as they are.
  void LoadTaskSettings(const std::string& metrics);
  void OpenFirstSource(const std::string& path, const std::string& ext, bool quiet, bool isGraphFile = false);
  void OpenSecondSource(const std::string& path, const std::string& ext, bool quiet, bool isGraphFile = false);
  // Saves the source's graph (waits for it); E_FAIL when the source is not
  // open or not a graph. The source goes on playing either way.
  HRESULT SaveFirstGraph(const std::string& path);
  HRESULT SaveSecondGraph(const std::string& path);
  // The same without waiting: `done` gets the result on the session thread.
  void SaveSourceGraph(int number, const std::string& path, std::function<void(HRESULT)> done);
  void CloseBothStreams();
  void CloseSecondStream();
  void Run();
  void Pause();
  void Stop();
  void StepBoth();
  // One more picture of one source; the other keeps its picture.
  void StepFirst();
  void StepSecond();
  // One picture back in both sources (not while either is raw).
  void StepBack();
  // The position sliders (per mille, 0 to 1000) after slider `moved` (1
  // or 2) was let go: bound, both go to the first slider's picture (0
  // rewinds); apart, each source to its own slider's picture, or only the
  // moved one while the other source is raw.
  void SeekSlider(int moved, int slider1, int slider2, bool bound);
  void Backward();
  void ResetMetrics();
  void StartCsvDump(const std::string& path);
  void StopDumping();
  void SetCrop(int mode, const CropTexts& texts);
  void SetOffsets(int rows, int columns);
  void SetChannel(int channel);
  void SetVisualisation(int mode);
  void SetSeparator(const std::string& separator);
  // Shows the values of the metric combo's item (0 first).
  void SelectMetric(int item);
  // Runs f on the session thread (tests and hooks).
  void Post(std::function<void()> f);
  // Runs `visit` on the session thread with source `number` (1 or 2), null
  // when that source is not open (the graph views read a source's graph).
  void VisitSource(int number, std::function<void(PairSource*)> visit);

  // Waits until everything posted so far has run.
  void Sync();
  // Waits until endOfStream is set or `timeout` passes; true when set.
  bool WaitForEndOfStream(std::chrono::milliseconds timeout);

  SessionState State() const;
  // Called on the session thread, under the state's lock, each time the
  // state is published: it must only post (a window's queued signal), never
  // call back into the session. Cleared with an empty function.
  void SetStateListener(std::function<void()> listener);
  // Clears endOfStream (the task runner does when it starts a task).
  void ClearEndOfStream();
  // The last result picture (RGB32), null before the first. The holder may
  // read it as long as it likes; the session draws into it again only once
  // nobody holds it.
  std::shared_ptr<const RgbPicture> PublishedResult() const;
  // A copy of it, rows 4·width bytes apart; empty before the first.
  std::vector<uint8_t> ResultPicture() const;
  // Whether an index builds for either source (session thread only).
  bool IndexingRuns() const;

  // How long the session waits for an expected picture before it gives up.
  void SetPictureTimeout(std::chrono::milliseconds timeout);
  // Called with each source as it opens (tests vary its timing).
  void SetSourceHook(std::function<void(RawPairSource&)> hook);

  // SourceEventSink, called by the sources' workers.
  void Post(SourceEvent event) override;

 private:
  struct Side {
    std::unique_ptr<PairSource> source;
    CVideoFrame frame;        // the session's copy of the latest picture
    std::string file;
    std::string rawFormat;    // the raw format it is read in, empty for media
    bool ready = false;       // a picture arrived since the last pair
    bool outstanding = false; // released, picture or end not yet here
    bool ended = false;
    int64_t number = -1;      // picture number of the ready picture
    int64_t shown = -1;       // picture number of the picture on show, -1 for none
    uint64_t epoch = 0;       // events of other epochs are stale
  };
  struct Move {
    Side* side;
    int64_t picture;
  };

  void Loop();
  // `taskMetrics` (may be null) replaces the stored metrics for a task.
  void DoLoadSettings(bool suppressDialog, const std::string* taskMetrics);
  void ApplySettings(SablemereSettings loaded, const std::string* taskMetrics);
  void Handle(const SourceEvent& event);
  void Release(Side& side);
  void ReleaseBoth();
  void CompletePair();
  void HandleEnd();
  void FinishStream();
  bool ComputeFrameMetrics(std::string* refusal);
  void ShowMetricValues();
  void WriteRow();
  void Problem(const std::string& text);
  void Say(const std::string& text);
  bool OpenRaw(Side& side, int number, const std::string& path, const RawParameters& parameters, bool quiet);
  // A media file through the opener: as it is, then by the system's choice.
  // A refusal that says why sets *why to the text the user is told;
  // *undecodable is set when the file is of a container the program reads
  // whose video no decoder takes (no raw file, then).
  bool OpenMedia(Side& side, int number, const std::string& path, std::string* why, bool* undecodable);
  bool OpenGraphFile(Side& side, int number, const std::string& path);
  HRESULT SaveGraph(Side& side, const std::string& path);
  void Install(Side& side, std::unique_ptr<PairSource> source, const std::string& path);
  void FinishFirstOpen(const std::string& path);
  void DoStop();
  void DoResetMetrics();
  void DoStepBoth();
  void DoStepOne(Side& side);
  void DoStepBack();
  void DoSeekSlider(int moved, int slider1, int slider2, bool bound);
  void DoBoundSeek(int slider);
  // Moves the sources and lets one picture of each through; the pair then
  // completes with these pictures and writes no row.
  void MoveAndShow(const std::vector<Move>& moves);
  // True (and `command` queued behind the pair) while a pair is on its way.
  bool DeferWhileBusy(std::function<void()> command);
  void Expect();
  static int64_t SliderTarget(const PairSource& source, int slider);
  const char* Name(const Side& side) const;
  void DoBackward();
  void DoStopDumping();
  void DoCloseSecond();
  void DoCloseBoth();
  void DoCropChanged();
  // Whether pairs get a result picture now ("Comparison" or "Subtraction",
  // not stopped).
  bool DrawsResult() const;
  // The result picture of the pair is drawn by the result parts' jobs
  // while the metrics are computed, and published once all are done.
  bool StartResult();
  // Share `part` of the result picture, on its job.
  void DrawResult(uint8_t* bits, ptrdiff_t pitch, int part);
  void PublishResult();
  // The channel on both sources and the result picture of the pair on show
  // drawn again in it, without measuring the pair.
  void DoSetChannel(int channel);
  void RedrawShownResult();
  void Publish();
  std::vector<std::optional<MetricValues>> CurrentValues() const;
  // MPEG indexing (session_indexing.cpp): polled every 100 ms while it runs.
  void BeginIndexing(int number);
  void PollIndexing(int number, uint64_t run);
  void EndIndexing(int number, bool attached);
  void StopIndexing();

  const MetricPluginHost* const plugins_;
  SessionPrompter* const prompter_;
  SourceOpener* const opener_;
  SessionQueue queue_;
  std::thread thread_;
  std::chrono::milliseconds pictureTimeout_{10000};
  std::function<void(RawPairSource&)> sourceHook_;

  // Session-thread state.
  Side side1_, side2_;
  SablemereSettings settings_;
  bool firstLoad_ = true;
  std::string mediaType_ = "YV12";
  std::vector<int> selected_;  // plug-in slots of the metric combo, in order
  int selectedShown_ = 0;      // the combo item whose values are shown
  PlaneLayout layout_;
  MetricRegion region_;
  int cropMode_ = 0;
  CropTexts cropTexts_;
  int channel_ = 0;
  int visualisation_ = kSubtraction;
  uint64_t epoch_ = 0;
  bool held_ = true, stopped_ = true, noRow_ = false, noCount_ = false, computeEnabled_ = true;
  int computeCounter_ = 0;
  int64_t lastPair_ = -1;      // picture number of the last computed pair (-1: none)
  int64_t lastPair2_ = -1;     // the second source's picture in it
  bool repositioned_ = false;  // the pair on its way was asked for by a step of one source or a seek
  int64_t pairOffset_ = 0;     // second minus first picture number while both step together
  std::deque<std::function<void()>> afterPair_;  // commands waiting for the pair on its way
  bool lastRowWritten_ = false;
  std::string csvPath_;
  std::string separator_ = ",";
  std::string headerName1_, headerName2_;
  std::vector<uint8_t> planar1_, planar2_;
  RenderSurface resultSurface_{nullptr, AllocateLargePictureBits};
  // The result picture is drawn in parts at once, each on a thread of its
  // own with its strip of |first − second|.
  struct ResultPart {
    ParallelJob job;
    std::vector<uint8_t> difference;
  };
  static constexpr int kResultParts = 2;
  std::array<ResultPart, kResultParts> resultParts_;
  bool awaiting_ = false;
  bool finished_ = false;    // the end of the streams was handled
  bool endOfStream_ = false;  // published as SessionState::endOfStream
  bool unattended_ = false;  // the sources were opened without questions
  std::chrono::steady_clock::time_point awaitingSince_;
  std::vector<std::string> problems_;
  size_t csvProblemsFrom_ = 0;  // the results file's own problems start here
  bool csvLinesEnd_ = true;     // false: the results file has no metric, its lines no end
  struct IndexingRun {
    std::unique_ptr<SessionTicker> ticker;
    uint64_t run = 0;  // polls of an earlier run are stale
  };
  std::array<IndexingRun, 2> indexing_;

  mutable std::mutex stateMutex_;
  SessionState state_;
  std::function<void()> stateListener_;
  std::condition_variable stateChanged_;
};
