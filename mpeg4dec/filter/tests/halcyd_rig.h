#pragma once
// The decoder filter between a source pin and a CaptureSink, in a stand-in
// graph. Samples go to the filter's input either from the test thread
// (Feed: deterministic, one call at a time) or from a PushSource thread.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "mpeg4dec/filter/decoder_filter.h"
#include "mpeg4dec/filter/input_pin.h"
#include "mpeg4dec/filter/output_pin.h"
#include "platform/com/com_ptr.h"
#include "tests/dshow/capture_sink.h"
#include "tests/dshow/push_source.h"
#include "tests/dshow/stub_graph.h"

namespace halcyd_test {

// A video type of FOURCC `subtype` with a VIDEOINFOHEADER of the given
// size (0 leaves it open) followed by `config`.
CMediaType CompressedType(const char* subtype, int32_t width, int32_t height, std::span<const uint8_t> config = {},
                          REFERENCE_TIME frameDuration = 400000);

struct FeedSample {
  std::vector<uint8_t> bytes;
  std::optional<REFERENCE_TIME> start, stop;
  bool discontinuity = false, preroll = false;
};

class HalcydRig {
 public:
  // `factory` null: the real engine.
  explicit HalcydRig(mpeg4dec::DecoderStreamFactory factory = nullptr);
  ~HalcydRig();

  // The source offers `type` and, once running, sends `sourceSamples`; the
  // input connects with it.
  HRESULT ConnectInput(const CMediaType& type);
  // The output connects to the sink (its `accepted` list set before).
  HRESULT ConnectOutput();
  HRESULT Pause();
  HRESULT Run();
  HRESULT Stop();

  // One sample straight into the filter's input, on this thread.
  HRESULT Feed(const FeedSample& sample);
  HRESULT EndOfStream();

  std::vector<dshow_test::ScriptedSample> sourceSamples;

  mpeg4dec::CMpeg4DecoderFilter* filter = nullptr;
  mpeg4dec::CDecoderInputPin* input = nullptr;
  mpeg4dec::CDecoderOutputPin* output = nullptr;
  ComPtr<IBaseFilter> filterRef;
  ComPtr<dshow_test::StubGraph> graph;
  ComPtr<dshow_test::PushSource> source;
  ComPtr<dshow_test::CaptureSink> sink;
};

}  // namespace halcyd_test
