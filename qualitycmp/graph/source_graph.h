#pragma once
// One comparison source as a media graph: a media file through the file
// source and whatever demultiplexer and decoder graph building inserts, a
// raw file through the raw-video source, or a saved graph file; every graph
// ends in a CSablemereRenderer. The renderer holds each picture until the
// session releases it; the picture then lands in LatestPicture, is drawn
// into the source's surface and announced on the session's queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "indexbuilder/mpg_file_indexator_if.h"
#include "platform/com/com_ptr.h"
#include "platform/dshow/interfaces.h"
#include "qualitycmp/core/pair_source.h"
#include "qualitycmp/core/parallel_job.h"
#include "qualitycmp/core/source_indexing.h"
#include "qualitycmp/graph/index_reader_client.h"
#include "qualitycmp/graph/picture_numbering.h"
#include "qualitycmp/graph/sablemere_renderer.h"
#include "qualitycmp/graph/source_frame_sink.h"
#include "qualitycmp/graph/source_surface.h"

// The renderer subtype of a media type text: "YV12" and "YV12 R" are YV12,
// "UYVY" is UYVY, anything else the null GUID.
GUID SubtypeOfMediaType(const std::string& mediaType);

class CSourceGraph final : public PairSource, public SourceIndexing, public ISourceFrameSink {
 public:
  CSourceGraph(int sourceNumber, SourceEventSink* events, SourceSurfaceFactory surfaces = {});
  ~CSourceGraph() override;
  CSourceGraph(const CSourceGraph&) = delete;
  CSourceGraph& operator=(const CSourceGraph&) = delete;

  // ---- building; each returns the first failing result
  // A new empty graph (the old one torn down).
  HRESULT CreateGraph();
  // Stops and empties the graph and releases it with the renderer.
  void TearDown();
  // A new renderer for `subtype`, added as "Sablemere Renderer".
  HRESULT AddRenderer(const GUID& subtype);
  // The file source loads `path`; graph building connects it to the
  // renderer; then the decoder settings.
  HRESULT OpenMediaFile(const std::string& path, const GUID& subtype);
  // The same with the source filter graph building picks for the file;
  // E_FAIL when that is only the plain file source.
  HRESULT OpenMediaFileBySystem(const std::string& path, const GUID& subtype);
  // A raw YUV file through the raw-video source: pictures of width ×
  // height in `mediaType` ("YV12", "UYVY", or "YV12 R" for a Y, U, V file).
  HRESULT OpenRawFile(const std::string& path, int width, int height, const std::string& mediaType);
  // A saved graph: its first filter whose outputs are all unconnected is
  // connected to a new renderer. E_FAIL for a file that is no graph file.
  HRESULT OpenGraphFile(const std::string& path, const GUID& subtype);
  // Saves the graph without the renderer; the source goes on playing
  // whatever the result.
  HRESULT SaveGraph(const std::string& path);
  // Asks the graph to count in pictures: S_OK makes the source
  // positionable, any other answer (S_FALSE too) leaves it raw.
  HRESULT SetFrameTimeFormat();

  // Called once a media file is connected (index building hooks in here).
  void SetIndexingHook(std::function<void(CSourceGraph&)> hook) { indexingHook_ = std::move(hook); }

  // ---- MPEG indexing (source_graph_indexing.cpp)
  // Has the index builder index `mediaPath` into `indexPath` (or, when it
  // refuses that name, "indexPath1" … "indexPath100") beside the source.
  // E_FAIL without an MPEG demultiplexer in the graph or when every name is
  // refused; S_OK once the build runs.
  HRESULT StartIndexing(const std::string& mediaPath, const std::string& indexPath);
  // Hands the demultiplexer the index of `indexFile` when it is of an
  // accepted entry structure and of this source's file: S_OK when attached,
  // S_FALSE when there was nothing to attach, else the failure.
  HRESULT AttachIndex(const std::string& indexFile);
  // Takes the index back from the demultiplexer.
  void DetachIndex();
  // The index file being built or attached; empty when none.
  const std::string& IndexFile() const { return indexFile_; }
  // ---- SourceIndexing
  bool IndexingRuns() const override { return bool(indexer_); }
  IndexingPoll PollIndexing() override;

  // ---- state, each waiting (bounded) for the graph to settle
  HRESULT RunGraph();
  HRESULT PauseGraph();
  HRESULT StopGraph();

  IGraphBuilder* Graph() const { return graph_.Get(); }
  CSablemereRenderer* Renderer() const { return renderer_.Get(); }
  const std::string& Title() const { return title_; }
  // After a failed open of a media file: the FourCC of its video when a
  // splitter took the file and no decoder its video; else empty.
  const std::string& UndecodedVideo() const { return undecodedVideo_; }

  // ---- PairSource
  void Run() override;
  void Pause() override;
  void Stop(uint64_t epoch) override;
  HRESULT Seek(int64_t picture, uint64_t epoch) override;
  void Release() override;
  void SetBypass(bool bypass) override;
  void SetOffset(int rows, int columns) override;
  void SetOutline(const SourceOutline& outline) override;
  void SetChannel(int channel) override;
  void SetVisible(bool visible) override;
  int Width() const override;
  int Height() const override;
  int Format() const override;
  int64_t Frames() const override;
  int PositionPerMille() const override;
  bool Positionable() const override;
  const CVideoFrame& LatestPicture() const override { return latest_; }
  // (source_graph_notice.cpp)
  std::string OpenNotice() const override;

  // ---- ISourceFrameSink (the renderer's streaming thread)
  HRESULT OnFrame(CVideoFrame* picture, std::optional<int64_t> start) override;
  void OnPictureMoved(CVideoFrame* picture) override;
  HRESULT SetSize(int width, int height) override;
  void OnEndOfStream() override;
  void OnPictureError(const std::string& why) override;

 private:
  HRESULT AddFileSource(const std::string& path, ComPtr<IBaseFilter>* source);
  HRESULT ConnectFileSource();
  // Why the file source's output `out` connected to nothing: the MP4
  // demultiplexer's refusal when it refuses the file as cut short or
  // fragmented, else `failure` (graph building tells no filter's reason),
  // with the FourCC of a splitter's video no decoder takes noted.
  HRESULT RefusalOf(IPin* out, HRESULT failure);
  // The FourCC of the video of the first splitter that takes `out` when no
  // decoder takes that video; empty otherwise.
  std::string VideoNoDecoderTakes(IPin* out);
  // After the file source was added (`hr` its result): the renderer, the
  // connection, the decoder settings; torn down on failure.
  HRESULT ConnectMediaFile(HRESULT hr, const GUID& subtype);
  HRESULT ConnectRawSource();
  HRESULT ConnectLoadedGraph();
  // Window, no clock, control and seeking: what every connected graph gets.
  HRESULT FinishConnection();
  HRESULT WaitForState();
  // Stops the graph and positions it at `picture` (frames).
  HRESULT SeekGraph(int64_t picture);
  // The time of 1000 frames where the source's frame positions are its
  // pictures' times in frames, else 0 (the pictures are counted).
  int64_t ThousandFrames() const;
  // The frame positions of an AVI's empty video chunks, for numbering_.
  void LoadEmptySlots();
  // Has drawJob_ draw latest_ into the window, outlined.
  void DrawLocked();
  void PostLocked(SourceEvent::Kind kind, const std::string& text);
  // The first filter in the graph of one of `classes`, or null.
  ComPtr<IBaseFilter> FilterOfClass(std::span<const CLSID> classes) const;
  // The MPEG demultiplexer in the graph, or null.
  ComPtr<IBaseFilter> Demultiplexer() const;
  // Stops a build, detaches the index and deletes its file.
  void DeleteIndex();

  const int number_;
  SourceEventSink* const events_;
  SourceSurfaceFactory surfaces_;
  std::function<void(CSourceGraph&)> indexingHook_;

  ComPtr<IGraphBuilder> graph_;
  ComPtr<IMediaControl> control_;
  ComPtr<IMediaSeeking> seeking_;
  ComPtr<IBaseFilter> fileSource_;
  ComPtr<IBaseFilter> rawSource_;
  int64_t trailingBytes_ = 0;  // after the raw file's last whole picture
  ComPtr<CSablemereRenderer> renderer_;
  std::string title_;
  std::string undecodedVideo_;
  GUID subtype_ = GUID_NULL;
  bool positionable_ = false;
  ComPtr<IMpgFileIndexator> indexer_;  // while a build runs
  std::string indexFile_;
  int retryCounter_ = 0;  // names tried past the plain one, never reset
  std::unique_ptr<CIndexReaderClient> indexReader_;
  bool indexAttached_ = false;  // the demultiplexer holds the reader's index

  mutable std::mutex mutex_;  // everything below
  int width_ = 0, height_ = 0;
  int lockedWidth_ = 0, lockedHeight_ = 0;  // the first picture's size, for good
  uint64_t epoch_ = 0;
  int64_t delivered_ = 0;  // the number of the next picture
  PictureNumbering numbering_;  // picture numbers from frame positions and times
  CVideoFrame latest_;
  std::unique_ptr<SourceSurface> surface_;
  std::optional<SourceOutline> outline_;  // none until the session sets one
  int channel_ = 0;
  bool visible_ = false;
  std::vector<uint8_t> drawing_, rgb_;
  // Converts the latest picture for the window beside the streaming
  // thread; last, so it ends before what it reads goes.
  ParallelJob drawJob_;
};
