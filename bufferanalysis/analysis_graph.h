#pragma once
// The graph that delivers a file's video elementary stream to the sink:
// file source → MPEG demultiplexer (or, for what it does not take, the MP4
// demultiplexer with Annex B output) → CTransFilter. Driven from the
// client's thread; the sink runs on the demultiplexer's streaming thread.

#include <cstdint>
#include <string>

#include "bufferanalysis/stream_feed.h"
#include "bufferanalysis/trans_filter.h"
#include "platform/com/com_ptr.h"
#include "platform/dshow/interfaces.h"

namespace vessrin {

// The words a demultiplexer's video output pin has in its name.
bool IsVideoPinName(const std::u16string& name);
// The n-th video-named output pin of `filter` (counting video pins only).
ComPtr<IPin> NthVideoPin(IBaseFilter* filter, int n);
// The n-th output pin of `filter` (counting every output pin) when it is
// video-named; null otherwise.
ComPtr<IPin> VideoOutputPin(IBaseFilter* filter, int n);

class AnalysisGraph {
 public:
  explicit AnalysisGraph(StreamFeed* feed) : feed_(feed) {}
  ~AnalysisGraph() { Release(); }
  AnalysisGraph(const AnalysisGraph&) = delete;
  AnalysisGraph& operator=(const AnalysisGraph&) = delete;

  // Source, demultiplexer and sink for the file (UTF-8 path).
  HRESULT Build(const std::string& file);
  // Connects the demultiplexer's output pin `index` (counting every output
  // pin, which must be video-named) to the sink and reads progress in
  // bytes where the graph can.
  HRESULT Connect(int index);
  HRESULT Run();
  HRESULT Stop();
  void Release();

  // Percent of the file delivered (may reach 100 before the sink has seen
  // the end).
  int Progress();
  HRESULT VideoPinName(int index, std::u16string* name);

  void SetSource(bool open, int64_t fileSize) {
    sourceOpen_ = open;
    fileSize_ = fileSize;
  }
  // The receive buffer's cap for sinks built from now on (tests use a
  // small one to reach it).
  void SetSinkCapacity(size_t bytes) { sinkCapacity_ = bytes; }
  CTransFilter* Sink() const { return sink_.Get(); }
  IBaseFilter* Demultiplexer() const { return demux_.Get(); }
  bool Stopped() const { return stopped_; }

 private:
  HRESULT BuildMp4Fallback(IPin* sourceOut);
  void RemoveFilter(IBaseFilter* filter);
  void WaitForState();

  StreamFeed* feed_;
  ComPtr<IGraphBuilder> graph_;
  ComPtr<IBaseFilter> source_;
  ComPtr<IBaseFilter> demux_;
  ComPtr<CTransFilter> sink_;
  ComPtr<IMediaControl> control_;
  ComPtr<IMediaSeeking> seeking_;
  bool sourceOpen_ = false;
  int64_t fileSize_ = 0;
  bool stopped_ = true;
  bool byteProgress_ = false;  // the graph's positions are in bytes
  size_t sinkCapacity_ = kReceiveBufferCapacity;
};

}  // namespace vessrin
