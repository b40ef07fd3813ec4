/*
 * Plays elementary streams from test files through a source, a queueing transform and a capturing
 * sink, and checks that the sink gets the packets ffmpeg would cut and, joined, the bytes of the
 * file. Chain connects the three filters from the source down, starts and stops them with the sink
 * first, and disconnects the pins at the end. One test plays straight through. The other stops
 * while the sink holds a sample and then plays the same chain again from the start.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/com/com_ptr.h"
#include "tests/dshow/capture_sink.h"
#include "tests/dshow/graph_state.h"
#include "tests/dshow/mock_filter.h"
#include "tests/dshow/push_source.h"
#include "tests/support/test_data.h"

namespace {

using namespace dshow_test;

struct StreamCase {
  const char* file;
  EsKind kind;
};

// The four characters become the subtype GUID, which is how the source, transform and sink tell
// their formats apart.
CMediaType ElementaryType(const char* fourcc) {
  CMediaType mt(MEDIATYPE_Video);
  GUID sub = FourccGuid(MakeFourcc(fourcc));
  mt.SetSubtype(&sub);
  mt.SetFormatType(&FORMAT_VideoInfo);
  mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER));
  return mt;
}

// Source → transform (copying, delivering through its output queue) →
// capture sink, all connected through real pins and allocators.
struct Chain {
  CallLog log;
  ComPtr<PushSource> source;
  ComPtr<MockTransform> transform;
  ComPtr<CaptureSink> sink;

  explicit Chain(const StreamCase& c, const std::vector<uint8_t>& bytes) {
    CMediaType in = ElementaryType(c.kind == EsKind::H263 ? "H263" : "MP4V");
    // The output type differs from the input in its subtype only. The sink accepts just this one,
    // so it can connect to the transform but not to the source's format.
    CMediaType out = in;
    GUID copied = FourccGuid(MakeFourcc("COPY"));
    out.SetSubtype(&copied);
    source.Attach(PushSource::Create(in));
    // 400000 is the time per picture in units of 100 ns, that is 40 ms; the time stamps checked
    // later follow from it.
    source->LoadElementaryStream(bytes, c.kind, 400000);
    transform.Attach(MockTransform::Create("T", &log, in, out, /*useQueue=*/true));
    // The transform's buffers must hold the largest picture too.
    for (const auto& s : source->samples)
      transform->Output()->Script().buffers.cbBuffer =
          std::max<LONG>(transform->Output()->Script().buffers.cbBuffer, LONG(s.bytes.size()));
    sink.Attach(CaptureSink::Create());
    sink->accepted.push_back(out);
    // Fatal assertions cannot be used in a constructor, so a failed connection is recorded here
    // and the test carries on.
    EXPECT_EQ(source->Output()->Connect(transform->Input(), nullptr), S_OK);
    EXPECT_EQ(transform->Output()->Connect(sink->Input(), nullptr), S_OK);
  }
  ~Chain() {
    // Disconnecting is refused while a filter is active, so all three are stopped first.
    StopAll({sink.Get(), transform.Get(), source.Get()});
    // Connected pins hold their peers' filters: break the cycles.
    for (IPin* pin : std::initializer_list<IPin*>{source->Output(), transform->Input(), transform->Output(),
                                                  sink->Input()})
      pin->Disconnect();
  }

  // The sink is started first and the source last, so everything downstream is ready before data
  // flows. A fatal failure in here returns from Play only, not from the calling test.
  void Play() {
    ASSERT_EQ(PauseAll({sink.Get(), transform.Get(), source.Get()}), S_OK);
    ASSERT_EQ(RunAll({sink.Get(), transform.Get(), source.Get()}), S_OK);
  }
};

// The expected sizes come from a CSV file that lies beside the stream and shares its name.
std::vector<int64_t> PacketSizes(const std::string& file) {
  std::vector<int64_t> sizes;
  for (const auto& cell : test_support::CsvColumn(test_support::ReadCsv(file + ".packets.csv"), "size"))
    sizes.push_back(std::stoll(cell));
  return sizes;
}

// Equal sizes prove the cuts are in the right places, and equal joined bytes prove that nothing
// was lost, repeated or reordered.
void ExpectDeliveredAsFfmpegCutsIt(CaptureSink* sink, const std::string& file, const std::vector<uint8_t>& bytes) {
  std::vector<int64_t> expected = PacketSizes(file);
  std::vector<CapturedSample> got = sink->Samples();
  std::vector<int64_t> sizes;
  std::vector<uint8_t> joined;
  for (const auto& s : got) {
    sizes.push_back(s.actual);
    joined.insert(joined.end(), s.bytes.begin(), s.bytes.end());
  }
  EXPECT_EQ(sizes, expected);
  EXPECT_TRUE(joined == bytes) << "the delivered bytes differ from the file";
  ASSERT_FALSE(got.empty());
  EXPECT_TRUE(got[0].sync);
  EXPECT_EQ(got[1].timeResult, S_OK);
  // The second sample is checked because its start is not zero: it runs from 1 x 400000 to 2 x
  // 400000.
  EXPECT_EQ(got[1].start, 400000);
  EXPECT_EQ(got[1].stop, 800000);
  std::vector<std::string> events = sink->Events();
  EXPECT_EQ(events.front(), "NewSegment");
  EXPECT_EQ(events.back(), "EndOfStream");
}

class ElementaryStreamDelivery : public testing::TestWithParam<StreamCase> {};

TEST_P(ElementaryStreamDelivery, SamplesMatchFfmpegPacketsAndBytesMatchTheFile) {
  std::vector<uint8_t> bytes = test_support::ReadTestData(GetParam().file);
  Chain chain(GetParam(), bytes);
  chain.Play();
  ASSERT_TRUE(chain.sink->WaitForEndOfStream(20000));
  ExpectDeliveredAsFfmpegCutsIt(chain.sink.Get(), GetParam().file, bytes);
}

TEST_P(ElementaryStreamDelivery, StopInMidStreamThenPlayAgainDeliversTheWholeFile) {
  std::vector<uint8_t> bytes = test_support::ReadTestData(GetParam().file);
  Chain chain(GetParam(), bytes);
  // Closed before playing starts, so the sink holds on to a sample and the stream cannot reach its
  // end before the stop.
  chain.sink->CloseGate();
  chain.Play();
  ASSERT_TRUE(chain.sink->WaitForGatedReceive(5000));
  // Downstream first: the sink lets its held sample go, so the transform
  // and the source find their threads free to stop.
  ASSERT_EQ(StopAll({chain.sink.Get(), chain.transform.Get(), chain.source.Get()}), S_OK);
  // Confirms that the stop really came in mid-stream.
  EXPECT_FALSE(chain.sink->EndOfStreamSeen());

  chain.sink->OpenGate();
  // Samples and events left from the first run would otherwise be counted with those of the
  // second.
  chain.sink->Clear();
  chain.Play();
  ASSERT_TRUE(chain.sink->WaitForEndOfStream(20000));
  ExpectDeliveredAsFfmpegCutsIt(chain.sink.Get(), GetParam().file, bytes);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ElementaryStreamDelivery,
                         testing::Values(StreamCase{"es_mpeg4.m4v", EsKind::Mpeg4Part2},
                                         StreamCase{"es_mpeg4_interlaced.m4v", EsKind::Mpeg4Part2},
                                         StreamCase{"es_h263.263", EsKind::H263}),
                         [](const auto& info) { return test_support::FixtureTestName(info.param.file); });

}  // namespace
