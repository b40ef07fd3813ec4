// A raw source in a saved graph: the file and the parameters come back
// with it, and the reloaded source plays the same pictures.

#include <gtest/gtest.h>

#include "outside/rawsource/tests/raw_source_harness.h"
#include "platform/com/module_loader.h"
#include "platform/dshow/graph/graphfile.h"
#include "platform/dshow/graph/pin_walk.h"
#include "platform/dshow/guids.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

using namespace outside;
using namespace rawsource_test;

TEST(RawSourceInASavedGraph, ComesBackWithItsFileAndParameters) {
  RawGraph g;
  RawSourceParameters p;
  p.width = 176;
  p.height = 144;
  p.frameRate = 25.0;
  p.formatCode = kRawFormatYv12R;
  p.path = test_support::TestDataPath("rawplayer/qcif_iyuv.yuv");
  ASSERT_EQ(WriteParameters(g.source.Get(), p), S_OK);
  ASSERT_EQ(g.Connect(), S_OK);
  test_support::TempDir dir;
  ASSERT_EQ(SaveGraphFile(g.graph.Get(), dir.File("raw.grf"), g.sink.Get()), S_OK);

  RawGraph loaded;  // a registry of its own
  // Loading a graph creates its filters by class id, so the component must be registered first,
  // and only after `loaded` exists, as that brings the registry the entries go into. The harness's
  // own source needs no registration.
  ASSERT_EQ(RegisterServerFile(RAWSOURCE_PATH), S_OK);
  // The harness already added a source named "Raw". With that one gone, the lookup by name below
  // can only find the filter restored from the file.
  ASSERT_EQ(loaded.graph->RemoveFilter(loaded.source.Get()), S_OK);
  ASSERT_EQ(LoadGraphFile(loaded.graph.Get(), dir.File("raw.grf")), S_OK);
  ComPtr<IBaseFilter> source;
  ASSERT_EQ(loaded.graph->FindFilterByName(u"Raw", source.ReleaseAndGetAddressOf()), S_OK);
  const RawSourceParameters back = ReadParameters(source.Get());
  EXPECT_EQ(back.width, 176);
  EXPECT_EQ(back.height, 144);
  EXPECT_EQ(back.frameRate, 25.0);
  EXPECT_EQ(back.formatCode, kRawFormatYv12R);
  EXPECT_EQ(back.path, p.path);

  ComPtr<IPin> out = pin_walk::Pins(source.Get(), PINDIR_OUTPUT).front();
  ASSERT_EQ(loaded.graph->ConnectDirect(out.Get(), loaded.sink->Input(), nullptr), S_OK);
  ASSERT_TRUE(SUCCEEDED(loaded.control->Run()));
  ASSERT_TRUE(loaded.sink->WaitForEndOfStream(10000));
  // The source reads the I420 file, yet the YV12 file is the reference: the pictures match only if
  // the restored format code still swaps the chroma planes.
  const std::vector<uint8_t> oracle = test_support::ReadTestData("rawplayer/qcif_yv12.yuv");
  const std::vector<dshow_test::CapturedSample> samples = loaded.sink->Samples();
  ASSERT_EQ(samples.size(), 3u);
  for (size_t n = 0; n < samples.size(); ++n) {
    // 38016 is one 176 x 144 picture at 12 bits a pixel: 176 * 144 * 3 / 2.
    EXPECT_TRUE(std::equal(samples[n].bytes.begin(), samples[n].bytes.end(), oracle.begin() + n * 38016));
    // 400000 units is 1/25 second, so the stamps show that the saved rate is the one used in
    // playing.
    EXPECT_EQ(samples[n].start, REFERENCE_TIME(n) * 400000);
  }
  EXPECT_EQ(UnregisterServerFile(RAWSOURCE_PATH), S_OK);
}

}  // namespace
