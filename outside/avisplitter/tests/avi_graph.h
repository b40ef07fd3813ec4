#pragma once
// A filter graph with a file source connected straight to a new AVI
// splitter, and capture sinks on its outputs: each directly, or the video
// through the MPEG-4 decoder filter as a player builds it.

#include <string>
#include <vector>

#include "outside/avisplitter/avi_splitter_filter.h"
#include "platform/com/com_ptr.h"
#include "tests/dshow/capture_sink.h"

namespace avisplitter::testing {

class AviGraph {
 public:
  AviGraph();
  ~AviGraph();
  AviGraph(const AviGraph&) = delete;
  AviGraph& operator=(const AviGraph&) = delete;

  // Loads `path` into a file source and connects it to the splitter.
  HRESULT Open(const std::string& path);
  // A CaptureSink on every output pin.
  void AttachSinks(bool countOnly = false);
  enum class Decoder { Mpeg4, H264, Mpeg2 };
  // The first video output through a decoder to one YV12 sink, Sink(0):
  // the MPEG-4 decoder (IDCT precision 1), the H.264 or the MPEG-2 decoder.
  HRESULT RenderVideoThroughDecoder(Decoder which = Decoder::Mpeg4);

  bool Run();
  bool Pause();
  void Stop();
  // Every sink saw its end of stream.
  bool WaitForEndOfStream(int ms);

  CAviSplitterFilter* Splitter() const { return splitter_.Get(); }
  size_t OutputCount() const { return size_t(splitter_->GetPinCount() - 1); }
  CBasePin* Output(size_t i) const { return splitter_->GetPin(int(i) + 1); }
  dshow_test::CaptureSink* Sink(size_t i) const { return i < sinks_.size() ? sinks_[i].Get() : nullptr; }
  // The graph's events, as the application reads them.
  ComPtr<IMediaEventEx> Events() const;
  // Seeking as the renderer behind sink i reaches it.
  ComPtr<IMediaSeeking> SeekingAtSink(size_t i) const;
  // The same behind sink 0, counting in pictures; null when refused.
  ComPtr<IMediaSeeking> FrameSeekingAtSink() const;
  // Empties sink 0, seeks to picture `frame` and waits for the end of the
  // stream; false when the seek or the wait fails.
  bool SeekAndPlayOut(IMediaSeeking* seeking, LONGLONG frame);
  // Opens `path`, renders its video through `which` and plays it out from
  // the start; the seeking behind sink 0 in pictures, null when a step fails.
  ComPtr<IMediaSeeking> PlayThroughDecoder(const std::string& path, Decoder which = Decoder::Mpeg4);
  // The MD5 of each picture sink 0 got (a decoder's YV12), as FILE.framemd5.
  std::vector<std::string> PictureMd5s() const;

 private:
  ComPtr<IGraphBuilder> graph_;
  ComPtr<IMediaControl> control_;
  ComPtr<CAviSplitterFilter> splitter_;
  ComPtr<IBaseFilter> source_;
  std::vector<ComPtr<dshow_test::CaptureSink>> sinks_;
};

// A delivered YV12 picture's MD5 as FILE.framemd5 has it (I420 order).
std::string PictureMd5(const dshow_test::CapturedSample& sample, const AM_MEDIA_TYPE& type);

}  // namespace avisplitter::testing
