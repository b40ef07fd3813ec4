#pragma once
// Halcyd decoding a fixture in a stand-in graph with the MPEG-4 / H.263
// view connected to it: after every delivered picture the view fetches the
// engine's record, and what it then answers is kept for the test.

#include <functional>
#include <string>
#include <vector>

#include "mainprog/backend/frame_records.h"
#include "mpeg4dec/filter/tests/halcyd_rig.h"
#include "platform/com/hresult.h"
#include "tests/dshow/es_cut.h"

namespace mpeg4_view_test {

struct ViewAnswer {
  HRESULT fetched = E_FAIL;
  int width = 0, height = 0;  // macroblocks, from the view's geometry
  std::vector<std::string> texts;  // macroblock texts in raster order
  FrameStatistics statistics;
  StreamDescription description;
  std::string headers;  // the rendered headers tree
  std::vector<std::string> boundaryCalls;  // the packet-boundary overlay
};

// Connects the rig's input with `subtype` at width × height and its output
// in YV12, and pauses the graph.
HRESULT StartYv12(halcyd_test::HalcydRig& rig, const char* subtype, int width, int height);

// Feeds `data` to the filter cut as FFmpeg's parsers cut it, a sample every
// 40 ms of stream time, until it is fed or `stop` answers true.
void FeedElementaryStream(halcyd_test::HalcydRig& rig, const std::vector<uint8_t>& data, dshow_test::EsKind kind,
                          const std::function<bool()>& stop = {});

// Every picture the filter delivered, in output order. `subtype` is the
// FOURCC the input connects with; width and height those of the input type.
std::vector<ViewAnswer> ViewThroughHalcyd(const std::string& file, const char* subtype, int width, int height);

}  // namespace mpeg4_view_test
