#pragma once
// The graph a player builds for a sweep file: the file source, the
// demultiplexer its container needs (AVI splitter; Dunmarrow for MP4, MOV
// and 3GP; Quellmar with the index builder's index for the MPEG containers
// and elementary streams), the decoder its coding needs (Halcyd, Caldrith,
// Ostrevin) and one YV12 capture sink, seeking in pictures.

#include <string>

#include "platform/com/com_ptr.h"
#include "tests/dshow/capture_sink.h"
#include "tests/support/temp_dir.h"
#include "tests/sweep/sweep_rows.h"

namespace sweep {

class SweepGraph {
 public:
  SweepGraph();
  ~SweepGraph();
  SweepGraph(const SweepGraph&) = delete;
  SweepGraph& operator=(const SweepGraph&) = delete;

  // Builds the graph for `row` and sets seeking to pictures; the first
  // failure (the demultiplexer's or decoder's refusal, or
  // VFW_E_NOT_CONNECTED when the file has no video output).
  HRESULT Open(const Row& row);
  bool Run();
  dshow_test::CaptureSink* Sink() const { return sink_.Get(); }
  IMediaSeeking* FrameSeeking() const { return seeking_.Get(); }
  // The time of one frame as the demultiplexer's video output declares it
  // (an AVI's stream header scale/rate); 0 when it declares none.
  REFERENCE_TIME FramePeriod() const { return framePeriod_; }

 private:
  HRESULT AttachIndex(const Row& row);

  test_support::TempDir dir_;
  ComPtr<IGraphBuilder> graph_;
  ComPtr<IMediaControl> control_;
  ComPtr<IBaseFilter> source_, demux_, decoder_;
  ComPtr<dshow_test::CaptureSink> sink_;
  ComPtr<IMediaSeeking> seeking_;
  REFERENCE_TIME framePeriod_ = 0;
};

}  // namespace sweep
