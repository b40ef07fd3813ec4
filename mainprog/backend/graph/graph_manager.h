#pragma once
// CGraphManager: the player of the opened stream. It builds the playback
// graph for a media file (file source, one demultiplexer or splitter, the
// three video decoders, the sample renderer), makes the codec view of the
// decoder that connected and the video window, seeks in frames, and runs
// the per-frame path every delivered picture goes through.
//
// Threads: building, seeking and the texts run on the engine's control
// thread; OnFrame runs on the streaming thread inside the renderer's lock.
// The two meet on the video window, the codec view and the last picture,
// each of which has its own lock, and on the atomics below.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mainprog/backend/graph/decoder_refusals.h"
#include "mainprog/backend/graph/ds_player.h"
#include "mainprog/backend/graph/graph_manager_ports.h"
#include "mainprog/backend/graph/playback_filters.h"
#include "mainprog/backend/render/sample_renderer.h"
#include "mainprog/backend/settings_store.h"

class CMNavigator;
struct IMediaIndex;

// The factories and sinks a manager is made with; none is owned, each
// outlives the manager. The navigator may be null (nothing is stored).
struct GraphManagerParts {
  CMNavigator* navigator = nullptr;
  SettingsStore* settings = nullptr;
  GraphOwner* owner = nullptr;
  Notifier* notifier = nullptr;
  CodecViewFactory* views = nullptr;
  VideoWindowFactory* windows = nullptr;
};

class CGraphManager : public CDSPlayer, public NavigatorPlayer, public IFrameSink {
 public:
  explicit CGraphManager(const GraphManagerParts& parts);
  ~CGraphManager() override;

  // Builds the whole graph for `mediaFile`; *kind gets the stream kind of
  // the splitter that took the file (left as it was when none did).
  HRESULT BuildPlaybackGraph(const std::string& mediaFile, int32_t* kind);
  // After a failed build: the FourCC of the video no decoder took (empty
  // when a decoder took it or it has none).
  const std::string& UndecodedVideoFormat() const { return undecodedVideo_; }
  // Hands the index to the MPEG demultiplexer, which seeks by it.
  HRESULT CheckDemultiplexerVersion(IMediaIndex* index);

  // NavigatorPlayer
  HRESULT SeekToFrame(int32_t frame, bool pauseFirst) override;
  HRESULT GetFileInfoText(StreamDescription* description) override;

  HRESULT PlayFromCurrentFrame();
  // The duration in 100 ns units; 0 (with a message) when the graph does
  // not know it.
  int64_t GetDuration();
  HRESULT SetUseClock(bool useClock);

  // IFrameSink: the per-frame path, on the streaming thread.
  HRESULT OnFrame(CQuorvelVideoSample* sample) override;
  // The owner took the last "picture shown" message: the next may go.
  void PictureMessageTaken() { pictureMessagePending_.store(false, std::memory_order_release); }

  // Draws the last picture again (e.g. after an overlay switch); safe
  // while the streaming thread draws the next one.
  HRESULT RenderFrame();
  HRESULT UpdateVideoWindowSize();
  HRESULT ShowVideoWindow(int showCommand);
  HRESULT FillHeadersTree(HeaderTreeTarget* target);
  HRESULT GetMbInfoText(std::string* text);
  HRESULT SavePicture(const std::string& path);

  int32_t Kind() const { return kind_; }
  int CodecKindConnected() const { return codecKind_; }
  CodecView* View() const { return view_.get(); }
  PlaybackWindow* Window() const { return window_.get(); }
  IBaseFilter* Mp4Demultiplexer() const { return mp4Demux_.Get(); }
  IBaseFilter* MpegDemultiplexer() const { return mpegDemux_.Get(); }
  // The last picture the renderer delivered.
  const CQuorvelVideoSample& LastPicture() const { return *lastPicture_; }

  // Building steps.
  HRESULT AddFileSource(const std::string& mediaFile);
  HRESULT AddMp4Demultiplexer();
  HRESULT AddMpegDemultiplexer();
  HRESULT AddAviSplitter();
  HRESULT AddVideoDecoder();
  HRESULT ConnectDecoderToRenderer();
  HRESULT CreateCodecView();

  HRESULT CreateFilters() override { return S_OK; }
  HRESULT BuildGraph() override;
  void ReleaseGraph() override;

 protected:
  HRESULT OnComplete() override;

 private:
  std::shared_ptr<const AppSettings> Settings() const;
  // Creates one of the five table filters and adds it to the graph under
  // its table name.
  HRESULT AddPlaybackFilter(PlaybackFilter which, FilterWrapper* out);
  // Adds a splitter, connects the file source to it and takes its video
  // (and, when asked for, audio) output pin.
  HRESULT AttachSplitter(FilterWrapper& splitter);
  // The frame number a delivered picture carries.
  std::optional<int32_t> FrameNumberOf(const CQuorvelVideoSample& sample);
  void Message(const char* text);
  // Tells the user when the MP4 demultiplexer left movie fragments unread.
  void TellUnreadFragments();
  // Draws into the back buffer and canvas and publishes, or publishes the
  // picture to be drawn when shown; renderLock_ held.
  HRESULT RenderLocked();
  // A picture buffer nobody holds, for the next delivered picture.
  std::shared_ptr<CQuorvelVideoSample> FreePicture();
  // Gives the window the picture's size; false when its display could not
  // be made for it, and nothing may be drawn. renderLock_ held.
  bool FitDisplayLocked(int width, int height);

  GraphManagerParts parts_;
  FilterWrapper source_, aviSplitter_, mpegDemux_, mp4Demux_, renderFilter_;
  FilterWrapper avcDecoder_, mpeg4Decoder_, mpeg2Decoder_;
  PinWrapper videoPin_, audioPin_;
  std::string undecodedVideo_;  // the FourCC of the video no decoder took
  std::string mediaFile_;
  int32_t kind_ = 0;
  int codecKind_ = kCodecNone;
  ComPtr<IBaseFilter> renderer_;
  std::unique_ptr<CodecView> view_;
  std::unique_ptr<PlaybackWindow> window_;
  // Pictures the MPEG-4 / H.263 decoder skips for tools it lacks.
  DecoderRefusalWatch refusals_;
  // The delivered pictures: the last one, and those a published picture
  // still waits to be drawn from, which stay unchanged until then. Only
  // the streaming thread changes them; the last one is replaced under
  // renderLock_. The buffers in use are few (the last picture, one
  // waiting, one being drawn), so few are ever made.
  std::vector<std::shared_ptr<CQuorvelVideoSample>> pictures_{std::make_shared<CQuorvelVideoSample>()};
  std::shared_ptr<CQuorvelVideoSample> lastPicture_ = pictures_.front();
  // One drawer at a time on the window's back buffer and overlay canvas:
  // the streaming thread's next picture and a re-render on the engine
  // thread. Taken before the surface's and the picture's own locks; never
  // held while waiting for the GUI or the graph.
  std::mutex renderLock_;
  // The picture size the window could not make a display for (0 × 0:
  // none); guarded by renderLock_.
  int unsizedWidth_ = 0, unsizedHeight_ = 0;

  // The display number of the last seek's target, and the one the next
  // picture without a time carries.
  std::atomic<int64_t> seekTarget_{0};
  std::atomic<int64_t> pictureCounter_{0};
  // A seek has been made: the demultiplexer's times count from its target.
  std::atomic<bool> seeked_{false};
  std::atomic<bool> firstPicture_{true};
  std::atomic<bool> pictureMessagePending_{false};
};
