#pragma once
// A filter graph as a player builds it for an MP4 file: the file source,
// Dunmarrow, the MPEG-4 decoder filter (with its default, exact IDCT) or
// Caldrith for H.264, and one YV12 capture sink on the video.

#include <string>

#include "mp4demux/filter/mp4_splitter_filter.h"
#include "platform/com/com_ptr.h"
#include "tests/dshow/capture_sink.h"

namespace mpeg4dec_test {

class Mp4DecodingGraph {
 public:
  Mp4DecodingGraph();
  ~Mp4DecodingGraph();
  Mp4DecodingGraph(const Mp4DecodingGraph&) = delete;
  Mp4DecodingGraph& operator=(const Mp4DecodingGraph&) = delete;

  // Loads `path`, connects it to the demultiplexer and renders the first
  // video output through the decoder to the sink.
  HRESULT Open(const std::string& path, bool h264 = false);
  bool Run();
  dshow_test::CaptureSink* Sink() const { return sink_.Get(); }
  // Seeking as the sink reaches it, counting in pictures; null when refused.
  ComPtr<IMediaSeeking> FrameSeeking() const;

 private:
  ComPtr<IGraphBuilder> graph_;
  ComPtr<IMediaControl> control_;
  ComPtr<mp4demux::CMP4SplitterFilter> splitter_;
  ComPtr<IBaseFilter> source_;
  ComPtr<dshow_test::CaptureSink> sink_;
};

}  // namespace mpeg4dec_test
