// The output pin on a small graph: a host filter holding one pin over a
// fixture's track, connected to a capture sink. What reaches the sink
// (bytes, times, flags, segments), which media types the pin offers, and
// that a sample keeps its ring buffer until downstream lets it go.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mp4demux/boxes/mp4_four_cc.h"
#include "mp4demux/output/mp4_output_pin.h"
#include "mp4demux/output/mp4_ring_samples.h"
#include "mp4demux/tests/demux_harness.h"
#include "platform/dshow/allocator.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/filter.h"
#include "tests/dshow/capture_sink.h"
#include "tests/dshow/graph_state.h"

namespace mp4demux {
namespace {

using namespace testing;
using dshow_test::CaptureSink;
using dshow_test::CapturedSample;

// A media sample over memory that it does not own, with its reference count made readable so that
// tests can see who still holds a buffer. It starts with one reference, which belongs to the ring.
class CountedSample final : public CMediaSample {
 public:
  CountedSample(BYTE* data, LONG size) : CMediaSample("ring buffer", nullptr, nullptr, data, size) {}
  ULONG References() const { return m_cRef.load(); }
};

// A ring of fixed-size buffers over one block of bytes.
class FakeRing final : public IMP4RingSamples {
 public:
  // Buffer i covers the bytes from i * bufferSize on. The block gets its full size before the
  // samples are made and is not resized afterwards, so the addresses they hold stay valid.
  FakeRing(size_t buffers, size_t bufferSize) : bytes_(buffers * bufferSize), size_(bufferSize) {
    for (size_t i = 0; i < buffers; ++i)
      samples_.emplace_back(new CountedSample(bytes_.data() + i * size_, static_cast<LONG>(size_)));
  }
  // Gives up the ring's own references while the bytes still exist. Tests declare the ring before
  // the graph, so the graph is stopped and torn down first and the pin does not outlive the ring.
  ~FakeRing() override {
    for (CountedSample* s : samples_) s->Release();
  }
  // Finds the buffer that an address falls in by dividing its offset: 4104 with buffers of 4096 is
  // buffer 1. An address outside the block gives null, which tells the pin that it has to copy.
  IMediaSample* SampleAt(const uint8_t* address) override {
    if (address < bytes_.data() || address >= bytes_.data() + bytes_.size()) return nullptr;
    CountedSample* s = samples_[static_cast<size_t>(address - bytes_.data()) / size_];
    // The caller receives a reference of its own and has to release it. This is what HeldBy
    // counts.
    s->AddRef();
    return s;
  }
  uint8_t* At(size_t offset) { return bytes_.data() + offset; }
  // References beyond the ring's own.
  ULONG HeldBy(size_t buffer) const { return samples_[buffer]->References() - 1; }

 private:
  std::vector<uint8_t> bytes_;
  size_t size_;
  std::vector<CountedSample*> samples_;
};

// The smallest filter that can own the pin under test. The tests call the pin directly, in place
// of a parsing thread.
class PinHost final : public CBaseFilter {
 public:
  static PinHost* Create(const MP4OutputTrack& track, IMP4RingSamples* ring) {
    auto* host = new PinHost(track, ring);
    // The caller owns this reference. PinGraph takes it over with Attach, which adds no further
    // one.
    host->AddRef();
    return host;
  }
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? pin_.get() : nullptr; }
  CSplitterOutputPin* Pin() { return pin_.get(); }

 private:
  PinHost(const MP4OutputTrack& track, IMP4RingSamples* ring) : CBaseFilter("PinHost", nullptr, &lock_, GUID_NULL) {
    HRESULT hr = S_OK;
    pin_ = std::make_unique<CSplitterOutputPin>(this, &lock_, &hr, track, ring, nullptr);
  }
  CCritSec lock_;
  // Declared after the lock it uses, so the pin is destroyed before the lock.
  std::unique_ptr<CSplitterOutputPin> pin_;
};

// Points into the parser's list of tracks, or is null if the file has no such track.
const MP4OutputTrack* TrackOf(const ParsedFile& file, bool video) {
  for (const MP4OutputTrack& t : file.parser.GetOutputTracks())
    if (t.video == video) return &t;
  return nullptr;
}

// One pin of a fixture's track connected to a capture sink.
struct PinGraph {
  PinGraph(const std::string& fixture, bool video, IMP4RingSamples* ring = nullptr) : file(ParseFixture(fixture)) {
    const MP4OutputTrack* track = TrackOf(*file, video);
    // Leaves `host` and `sink` empty, which is why the tests check `host` or the result of Connect
    // before going on, and why the destructor returns early.
    if (!track) return;
    host.Attach(PinHost::Create(*track, ring));
    sink.Attach(CaptureSink::Create());
  }
  ~PinGraph() {
    if (!host) return;
    // DirectShow refuses to disconnect a pin while its filter is not stopped, so the stop comes
    // first. Disconnect clears only the side it is called on, so both pins need it.
    dshow_test::StopAll({sink.Get(), host.Get()});
    host->Pin()->Disconnect();
    sink->Input()->Disconnect();
  }
  HRESULT Connect() { return host->Pin()->Connect(sink->Input(), nullptr); }
  HRESULT Pause() { return dshow_test::PauseAll({sink.Get(), host.Get()}); }
  CSplitterOutputPin* Pin() { return host->Pin(); }

  // Members are destroyed in reverse order, so the host and the sink let go of their filters
  // before the parsed file goes.
  std::unique_ptr<ParsedFile> file;
  ComPtr<PinHost> host;
  ComPtr<CaptureSink> sink;
};

TEST(OutputPin, OffersOnlyItsTracksType) {
  PinGraph g("h264_aac.mp4", true);
  ASSERT_TRUE(g.host);
  CMediaType mt;
  ASSERT_EQ(g.Pin()->GetMediaType(0, &mt), S_OK);
  EXPECT_EQ(g.Pin()->CheckMediaType(&mt), S_OK);
  // VFW_S_NO_MORE_ITEMS is a success code, so the tests compare the exact value: SUCCEEDED would
  // not tell the end of the list from an entry.
  EXPECT_EQ(g.Pin()->GetMediaType(1, &mt), VFW_S_NO_MORE_ITEMS);
  // Differs from the offered type in the subtype alone, so the refusal must come from comparing
  // that.
  CMediaType other = mt;
  GUID subtype = FourccGuid(MakeFourcc("MP4V"));
  other.SetSubtype(&subtype);
  EXPECT_EQ(g.Pin()->CheckMediaType(&other), S_FALSE);
  EXPECT_EQ(g.Pin()->GetMediaType(0, nullptr), E_POINTER);

  // The sink now takes only a type that the pin does not offer, so no connection can come about.
  // With the list cleared, the same two pins connect, which shows that the failure lay in the
  // type.
  g.sink->accepted.push_back(other);
  EXPECT_NE(g.Connect(), S_OK);
  g.sink->accepted.clear();
  EXPECT_EQ(g.Connect(), S_OK);
  EXPECT_EQ(g.sink->Input()->CurrentMediaType().subtype, mt.subtype);
}

struct TypeCountCase {
  const char* fixture;
  bool video;
  int count;
};

class MediaTypeCount : public ::testing::TestWithParam<TypeCountCase> {};

// Sound pins list their one type once per alternative of their format.
TEST_P(MediaTypeCount, IsTheTypeRepeatedPerAlternative) {
  PinGraph g(GetParam().fixture, GetParam().video);
  ASSERT_TRUE(g.host);
  CMediaType first;
  ASSERT_EQ(g.Pin()->GetMediaType(0, &first), S_OK);
  // Position 0 was fetched above. With a count of 1 this loop does not run, and only the end of
  // the list is checked; with 2, position 1 must repeat the type and position 2 must be past the
  // end.
  for (int i = 1; i < GetParam().count; ++i) {
    CMediaType mt;
    ASSERT_EQ(g.Pin()->GetMediaType(i, &mt), S_OK);
    EXPECT_TRUE(mt == first);
  }
  CMediaType past;
  EXPECT_EQ(g.Pin()->GetMediaType(GetParam().count, &past), VFW_S_NO_MORE_ITEMS);
}

INSTANTIATE_TEST_SUITE_P(Tracks, MediaTypeCount,
                         ::testing::Values(TypeCountCase{"h264_aac.mp4", true, 1},
                                           TypeCountCase{"h264_aac.mp4", false, 2},
                                           TypeCountCase{"h264_mp3.mp4", false, 1}),
                         [](const auto& info) {
                           // Characters that GoogleTest does not allow in a name become
                           // underscores, and the suffix separates the two rows of the same file:
                           // h264_aac_mp4_video and h264_aac_mp4_audio.
                           std::string name = info.param.fixture;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name + (info.param.video ? "_video" : "_audio");
                         });

// The first timed sample after Active starts a segment and is marked as a
// discontinuity; every timed sample is a sync point.
TEST(OutputPin, StartsASegmentWithTheFirstSample) {
  FakeRing ring(4, 4096);
  PinGraph g("h264_aac.mp4", true, &ring);
  ASSERT_EQ(g.Connect(), S_OK);
  ASSERT_EQ(g.Pause(), S_OK);
  // Three runs of 100 bytes, filled with 1, 2 and 3, all within buffer 0. Samples may therefore
  // share a ring buffer, and their contents show whether each kept its own range.
  for (int i = 0; i < 3; ++i) std::fill_n(ring.At(i * 100), 100, static_cast<uint8_t>(i + 1));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(g.Pin()->DeliverInPlace(ring.At(i * 100), 100, i * 400'000, (i + 1) * 400'000, 1.0), S_OK);
  // Delivery does not wait for the sink to receive, so the test has to wait before it looks at
  // what arrived.
  ASSERT_TRUE(g.sink->WaitForCount(3, 5000));
  const std::vector<CapturedSample> got = g.sink->Samples();
  EXPECT_EQ(g.sink->Events(), (std::vector<std::string>{"NewSegment", "Sample", "Sample", "Sample"}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i].bytes, std::vector<uint8_t>(100, static_cast<uint8_t>(i + 1)));
    EXPECT_EQ(got[i].start, i * 400'000);
    EXPECT_EQ(got[i].stop, (i + 1) * 400'000);
    EXPECT_TRUE(got[i].sync);
    EXPECT_EQ(got[i].discontinuity, i == 0);
  }
  EXPECT_EQ(g.sink->Input()->CurrentStartTime(), 0);
  // The segment is open-ended: it starts at 0 and has no stop time of its own.
  EXPECT_EQ(g.sink->Input()->CurrentStopTime(), INT64_MAX);
}

TEST(OutputPin, NewRateStartsANewSegment) {
  FakeRing ring(4, 4096);
  PinGraph g("h264_aac.mp4", true, &ring);
  ASSERT_EQ(g.Connect(), S_OK);
  ASSERT_EQ(g.Pause(), S_OK);
  g.Pin()->DeliverInPlace(ring.At(0), 10, 0, 1, 1.0);
  // Only the rate has changed, and no flush lies between the two samples, so the second segment
  // must come from the rate.
  g.Pin()->DeliverInPlace(ring.At(10), 10, 1, 2, 2.0);
  ASSERT_TRUE(g.sink->WaitForCount(2, 5000));
  EXPECT_EQ(g.sink->Events(), (std::vector<std::string>{"NewSegment", "Sample", "NewSegment", "Sample"}));
  EXPECT_EQ(g.sink->Input()->CurrentRate(), 2.0);
}

TEST(OutputPin, MarksTheFirstSampleAfterAFlush) {
  FakeRing ring(4, 4096);
  PinGraph g("h264_aac.mp4", true, &ring);
  ASSERT_EQ(g.Connect(), S_OK);
  ASSERT_EQ(g.Pause(), S_OK);
  g.Pin()->DeliverInPlace(ring.At(0), 10, 0, 1, 1.0);
  ASSERT_TRUE(g.sink->WaitForCount(1, 5000));
  g.Pin()->DeliverBeginFlush();
  // Between the two flush calls the pin turns samples away with S_FALSE. The event list below
  // confirms it, as no sample appears between BeginFlush and EndFlush.
  EXPECT_EQ(g.Pin()->DeliverInPlace(ring.At(10), 10, 1, 2, 1.0), S_FALSE);
  g.Pin()->DeliverEndFlush();
  // The rate is the same as before the flush, so the new segment and the discontinuity here are
  // due to the flush alone.
  g.Pin()->DeliverInPlace(ring.At(20), 10, 5, 6, 1.0);
  ASSERT_TRUE(g.sink->WaitForCount(2, 5000));
  EXPECT_EQ(g.sink->Events(), (std::vector<std::string>{"NewSegment", "Sample", "BeginFlush", "EndFlush",
                                                         "NewSegment", "Sample"}));
  EXPECT_TRUE(g.sink->Samples()[1].discontinuity);
  EXPECT_EQ(g.sink->Samples()[1].start, 5);
}

struct PrerollCase {
  const char* fixture;
  bool marked;
};

class PrerollMarking : public ::testing::TestWithParam<PrerollCase> {};

// Only H.263 pictures before a seek target are marked as preroll.
TEST_P(PrerollMarking, FollowsTheVideoFormat) {
  FakeRing ring(4, 4096);
  PinGraph g(GetParam().fixture, true, &ring);
  ASSERT_EQ(g.Connect(), S_OK);
  ASSERT_EQ(g.Pause(), S_OK);
  // Times count from the seek target, so a picture from -400,000 to 0 ends just as the target is
  // reached. The next one starts at 0 and must not be marked.
  g.Pin()->DeliverInPlace(ring.At(0), 10, -400'000, 0, 1.0);
  g.Pin()->DeliverInPlace(ring.At(10), 10, 0, 400'000, 1.0);
  ASSERT_TRUE(g.sink->WaitForCount(2, 5000));
  EXPECT_EQ(g.sink->Samples()[0].preroll, GetParam().marked);
  EXPECT_FALSE(g.sink->Samples()[1].preroll);
}

// A picture past the edit's end is marked in every format: it is decoded
// as a reference only, and no later picture brings it to display.
TEST_P(PrerollMarking, PastTheEditsEndInEveryFormat) {
  FakeRing ring(4, 4096);
  PinGraph g(GetParam().fixture, true, &ring);
  ASSERT_EQ(g.Connect(), S_OK);
  ASSERT_EQ(g.Pause(), S_OK);
  g.Pin()->DeliverInPlace(ring.At(0), 10, 0, 400'000, 1.0);
  // The last argument says that the picture lies past the edit's end. Its times are negative too,
  // but the test above shows that this alone does not mark H.264 or MPEG-4 pictures, so for them
  // the argument must do it.
  g.Pin()->DeliverInPlace(ring.At(10), 10, -410'000, -10'000, 1.0, true);
  ASSERT_TRUE(g.sink->WaitForCount(2, 5000));
  EXPECT_FALSE(g.sink->Samples()[0].preroll);
  EXPECT_TRUE(g.sink->Samples()[1].preroll);
}

// Two rows share the name Other, so the index is added to keep the test names unique.
INSTANTIATE_TEST_SUITE_P(Formats, PrerollMarking,
                         ::testing::Values(PrerollCase{"h263_aac.3gp", true}, PrerollCase{"h264_aac.mp4", false},
                                           PrerollCase{"mpeg4_aac.mov", false}),
                         [](const auto& info) { return std::string(info.param.marked ? "H263" : "Other") +
                                                       std::to_string(info.index); });

// A sample reaches downstream without a copy and holds its ring buffer
// until downstream is done with it.
TEST(OutputPin, SampleHoldsItsRingBufferUntilReleased) {
  FakeRing ring(4, 4096);
  PinGraph g("h264_aac.mp4", true, &ring);
  ASSERT_EQ(g.Connect(), S_OK);
  ASSERT_EQ(g.Pause(), S_OK);
  // With the gate closed the sink stays inside its receive call, which keeps the sample in use
  // while the counts are read.
  g.sink->CloseGate();
  // Offset 4104 lies 8 bytes into the second buffer, so the lookup must work for addresses inside
  // a buffer and not just at its start.
  ASSERT_EQ(g.Pin()->DeliverInPlace(ring.At(4096 + 8), 100, 0, 1, 1.0), S_OK);
  ASSERT_TRUE(g.sink->WaitForGatedReceive(5000));
  // At least one, since the pin's side and the sink may both hold the sample at this moment.
  // Buffer 0 was not used and must have no holder.
  EXPECT_GE(ring.HeldBy(1), 1u);
  EXPECT_EQ(ring.HeldBy(0), 0u);
  g.sink->OpenGate();
  ASSERT_TRUE(g.sink->WaitForCount(1, 5000));
  // Reaching the count does not show that every reference is gone, so the graph is stopped before
  // the buffer is expected to be free.
  dshow_test::StopAll({g.sink.Get(), g.host.Get()});
  EXPECT_EQ(ring.HeldBy(1), 0u);
}

// Headers are copied, whatever their size.
TEST(OutputPin, CopiesHeadersLargerThanItsOwnBuffers) {
  PinGraph g("h264_aac.mp4", true);
  ASSERT_EQ(g.Connect(), S_OK);
  ASSERT_EQ(g.Pause(), S_OK);
  std::vector<uint8_t> header(100'000);
  // Multiplying by 7 runs through all 256 byte values before it repeats, so a shifted or cut copy
  // shows up at the first wrong index.
  for (size_t i = 0; i < header.size(); ++i) header[i] = static_cast<uint8_t>(i * 7);
  // A small header goes first, so the large one has to be handled by a pin that has already sent a
  // sample of ordinary size.
  ASSERT_EQ(g.Pin()->Deliver(header.data(), 16, 0, 1, 1.0, MP4Delivery::Header, false), S_OK);
  ASSERT_EQ(
      g.Pin()->Deliver(header.data(), static_cast<uint32_t>(header.size()), 0, 1, 1.0, MP4Delivery::Header, false),
      S_OK);
  std::fill(header.begin(), header.end(), 0);  // the pin kept its own copy
  ASSERT_TRUE(g.sink->WaitForCount(2, 5000));
  const std::vector<CapturedSample> got = g.sink->Samples();
  ASSERT_EQ(got[1].bytes.size(), 100'000u);
  for (size_t i = 0; i < got[1].bytes.size(); ++i) ASSERT_EQ(got[1].bytes[i], static_cast<uint8_t>(i * 7)) << i;
  EXPECT_EQ(got[0].bytes.size(), 16u);
}

// Without a ring (or for bytes outside it) samples are copied.
TEST(OutputPin, CopiesSamplesOutsideTheRing) {
  PinGraph g("h264_aac.mp4", true);
  ASSERT_EQ(g.Connect(), S_OK);
  ASSERT_EQ(g.Pause(), S_OK);
  std::vector<uint8_t> bytes(300, 0x5A);
  ASSERT_EQ(g.Pin()->DeliverInPlace(bytes.data(), 300, 0, 1, 1.0), S_OK);
  // The source is overwritten straight after delivery, perhaps before the sink has read anything.
  // Only a copy taken during the call can still hold 0x5A.
  bytes.assign(300, 0);
  ASSERT_TRUE(g.sink->WaitForCount(1, 5000));
  EXPECT_EQ(g.sink->Samples()[0].bytes, std::vector<uint8_t>(300, 0x5A));
}

TEST(OutputPin, UnconnectedTakesNothingAndStaysOutOfTheWay) {
  FakeRing ring(4, 4096);
  PinGraph g("h264_aac.mp4", false, &ring);
  ASSERT_TRUE(g.host);
  EXPECT_FALSE(g.Pin()->IsConnected());
  EXPECT_EQ(g.Pause(), S_OK);
  // S_FALSE, and not an error, is what the caller gets for samples that nobody takes. End of
  // stream gives S_OK, so a file with an unconnected pin can still be played to its end.
  EXPECT_EQ(g.Pin()->DeliverInPlace(ring.At(0), 10, 0, 1, 1.0), S_FALSE);
  EXPECT_EQ(g.Pin()->DeliverCopy(ring.At(0), 10, 0, 1, 1.0), S_FALSE);
  EXPECT_EQ(g.Pin()->DeliverEndOfStream(), S_OK);
  // A refused sample must not leave a reference behind, or its buffer would never become free.
  EXPECT_EQ(ring.HeldBy(0), 0u);
}

TEST(OutputPin, PassesEndOfStreamAfterItsSamples) {
  FakeRing ring(4, 4096);
  PinGraph g("h264_aac.mp4", false, &ring);
  ASSERT_EQ(g.Connect(), S_OK);
  ASSERT_EQ(g.Pause(), S_OK);
  g.Pin()->DeliverInPlace(ring.At(0), 10, 0, 1, 1.0);
  // Sent without waiting for the sample to arrive, so the order of the events shows that end of
  // stream does not overtake samples still on their way.
  g.Pin()->DeliverEndOfStream();
  ASSERT_TRUE(g.sink->WaitForEndOfStream(5000));
  EXPECT_EQ(g.sink->Events(), (std::vector<std::string>{"NewSegment", "Sample", "EndOfStream"}));
}

}  // namespace
}  // namespace mp4demux
