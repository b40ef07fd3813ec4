/*
 * Pushes a patterned stream through the sink in a stub graph and checks when the buffered bytes go
 * to detection, to parsing and to the final flush. The feed records each call with its offset, and
 * the tests compare those records with the stream that was sent. A feed has to outlive the
 * Delivery that uses it, because the sink keeps only a plain pointer to it. The media type and
 * receive buffer tests need no graph.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "bufferanalysis/notifier.h"
#include "bufferanalysis/receive_buffer.h"
#include "bufferanalysis/tests/recording_feed.h"
#include "bufferanalysis/trans_filter.h"
#include "platform/dshow/guids.h"
#include "tests/dshow/bounded_wait.h"
#include "tests/dshow/graph_state.h"
#include "tests/dshow/push_source.h"
#include "tests/dshow/stub_graph.h"

namespace {

using namespace dshow_test;
using vessrin::CTransFilter;
using vessrin::kFeedThreshold;
using vessrin_test::RecordingFeed;

constexpr size_t kSample = 64 * 1024;

// The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, byte 256 is 1
// and byte 65536 is 5. Swapped or repeated samples therefore fail a byte comparison.
std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

CMediaType ElementaryType() {
  CMediaType type(MEDIATYPE_Video);
  const BYTE header[4] = {0, 0, 1, 0xB3};
  type.SetFormat(header, sizeof header);
  return type;
}

// A push source delivering `stream` in 64 KiB samples into the sink.
struct Delivery {
  ComPtr<StubGraph> graph;
  ComPtr<PushSource> source;
  ComPtr<CTransFilter> sink;

  Delivery(const std::vector<uint8_t>& stream, vessrin::StreamFeed* feed, size_t capacity = vessrin::kReceiveBufferCapacity) {
    graph.Attach(new StubGraph);
    source.Attach(PushSource::Create(ElementaryType()));
    for (size_t at = 0; at < stream.size(); at += kSample) {
      ScriptedSample s;
      s.bytes.assign(stream.begin() + static_cast<std::ptrdiff_t>(at),
                     stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), at + kSample)));
      source->samples.push_back(std::move(s));
    }
    HRESULT hr = S_OK;
    sink.Attach(CTransFilter::Create(feed, &hr, capacity));
    EXPECT_EQ(hr, S_OK);
    graph->Join(source.Get(), u"source");
    graph->Join(sink.Get(), u"TransFilter");
    EXPECT_EQ(source->Output()->Connect(sink->GetPin(0), nullptr), S_OK);
  }
  ~Delivery() {
    // Stopping comes first so that no delivery is under way while the pins are taken apart.
    Stop();
    source->Output()->Disconnect();
    sink->GetPin(0)->Disconnect();
    source->JoinFilterGraph(nullptr, nullptr);
    sink->JoinFilterGraph(nullptr, nullptr);
  }
  HRESULT Run() { return RunAll({sink.Get(), source.Get()}); }
  HRESULT Stop() { return StopAll({sink.Get(), source.Get()}); }
  // EndSeen is set last in EndOfStream, after the flush, so once this returns true the feed's
  // records are complete.
  bool RunToEnd() {
    EXPECT_EQ(Run(), S_OK);
    return BoundedWait([&] { return sink->EndSeen(); }, 10000);
  }
};

// Every byte reaches the feed once, at its own offset, in order.
void ExpectContiguous(RecordingFeed& feed, const std::vector<uint8_t>& stream) {
  // The sink flushes only at end of stream, so appending the flushes after the feeds keeps the
  // order of the calls. `next` is where the previous call ended, which exposes both gaps and
  // overlaps.
  auto calls = feed.Feeds();
  for (auto& f : feed.Flushes()) calls.push_back(f);
  int64_t next = 0;
  for (auto& c : calls) {
    EXPECT_EQ(c.offset, next);
    next += static_cast<int64_t>(c.size);
  }
  EXPECT_EQ(next, static_cast<int64_t>(stream.size()));
  EXPECT_EQ(feed.Bytes(), stream);
}

TEST(TransFilterMediaType, AcceptsAnyTypeWithAFormatBlockOnly) {
  HRESULT hr = S_OK;
  ComPtr<CTransFilter> sink;
  sink.Attach(CTransFilter::Create(nullptr, &hr));
  EXPECT_EQ(sink->CheckMediaType(nullptr), E_POINTER);
  CMediaType bare(MEDIATYPE_Audio);
  EXPECT_EQ(sink->CheckMediaType(&bare), E_UNEXPECTED);
  CMediaType withFormat = ElementaryType();
  // The major type is changed to show that only the format block decides.
  withFormat.majortype = MEDIATYPE_Stream;
  EXPECT_EQ(sink->CheckMediaType(&withFormat), S_OK);
}

// 100 KiB is 102400 bytes, under the threshold of 180223, so Detect is not reached. EndOfStream
// then skips the flush because nothing was detected.
TEST(TransFilterFeed, AFileBelowTheThresholdIsCountedButNeverDetected) {
  RecordingFeed feed;
  const auto stream = Pattern(100 * 1024);
  Delivery d(stream, &feed);
  ASSERT_TRUE(d.RunToEnd());
  EXPECT_TRUE(feed.Detects().empty());
  EXPECT_TRUE(feed.Feeds().empty());
  EXPECT_EQ(d.sink->BytesReceived(), stream.size());
}

// Two samples make 131072 bytes, still under 180223. The third makes 196608 and triggers Detect,
// which leaves the bytes in the buffer, so the fourth delivery feeds all 262144 from offset 0.
TEST(TransFilterFeed, DetectsOnTheFirstDeliveryPastTheThresholdAndParsesOnTheNext) {
  RecordingFeed feed;
  const auto stream = Pattern(6 * kSample);
  Delivery d(stream, &feed);
  ASSERT_TRUE(d.RunToEnd());
  auto detects = feed.Detects();
  ASSERT_EQ(detects.size(), 1u);
  EXPECT_EQ(detects[0].offset, 0);
  EXPECT_EQ(detects[0].size, 3 * kSample);  // the first size above the threshold
  auto feeds = feed.Feeds();
  ASSERT_FALSE(feeds.empty());
  EXPECT_EQ(feeds[0].offset, 0);
  EXPECT_EQ(feeds[0].size, 4 * kSample);
}

TEST(TransFilterFeed, EndOfStreamHandsOverTheUnparsedRest) {
  RecordingFeed feed;
  // The last 100 KB stay below the threshold after the last parse.
  const auto stream = Pattern(4 * kSample + 100 * 1024);
  Delivery d(stream, &feed);
  ASSERT_TRUE(d.RunToEnd());
  ASSERT_EQ(feed.Flushes().size(), 1u);
  EXPECT_GT(feed.Flushes()[0].size, 0u);
  ExpectContiguous(feed, stream);
}

// The buffer holds 98304 bytes, so a second sample of 65536 does not fit, and Drain(true) detects
// and feeds within that one delivery. The final 1234 bytes fit beside the sample already held, so
// the flush gets 66770 bytes.
TEST(TransFilterFeed, AFullBufferMakesTheFeedDrainInsteadOfDroppingBytes) {
  RecordingFeed feed;
  const auto stream = Pattern(20 * kSample + 1234);
  // Smaller than the threshold: every delivery after the first finds the
  // buffer full.
  Delivery d(stream, &feed, kSample + kSample / 2);
  ASSERT_TRUE(d.RunToEnd());
  EXPECT_FALSE(d.sink->Overflowed());
  ExpectContiguous(feed, stream);
}

TEST(TransFilterFeed, AFailedDetectionIsToldOnceAndFeedingStops) {
  std::vector<std::pair<std::string, std::string>> told;
  vessrin::SetNotifier([&](const char* text, const char* caption) { told.emplace_back(text, caption); });
  RecordingFeed feed;
  feed.detectAfter = -1;
  const auto stream = Pattern(12 * kSample);
  {
    // The inner scope stops the graph before `told` is read, since the callback writes to it
    // during delivery without a lock.
    Delivery d(stream, &feed);
    ASSERT_TRUE(d.RunToEnd());
    EXPECT_EQ(d.sink->BytesReceived(), stream.size());
  }
  vessrin::SetNotifier({});
  EXPECT_EQ(feed.Detects().size(), 1u);
  EXPECT_TRUE(feed.Feeds().empty());
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].first, "Format not supported!");
  EXPECT_EQ(told[0].second, "Detect error!");
}

TEST(TransFilterHold, StopReleasesAHeldDeliveryWithinASecond) {
  RecordingFeed feed;
  const auto stream = Pattern(8 * kSample);
  Delivery d(stream, &feed);
  // The hold is set before Run so that even the first sample waits in DoRenderSample, ahead of any
  // counting.
  d.sink->SetHold(true);
  ASSERT_EQ(d.Run(), S_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(d.sink->BytesReceived(), 0u);
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(d.Stop(), S_OK);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
  EXPECT_EQ(d.sink->BytesReceived(), 0u);  // the held sample was dropped
}

TEST(TransFilterHold, ResumingFeedsWhatWaited) {
  RecordingFeed feed;
  const auto stream = Pattern(5 * kSample);
  Delivery d(stream, &feed);
  d.sink->SetHold(true);
  ASSERT_EQ(d.Run(), S_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(d.sink->EndSeen());
  d.sink->SetHold(false);
  ASSERT_TRUE(BoundedWait([&] { return d.sink->EndSeen(); }, 10000));
  ExpectContiguous(feed, stream);
}

TEST(ReceiveBuffer, GrowsWithWhatItHoldsAndRefusesPastItsCap) {
  vessrin::ReceiveBuffer buffer(1000);
  const auto bytes = Pattern(600);
  EXPECT_TRUE(buffer.Append(bytes.data(), 300));
  EXPECT_LT(buffer.Reserved(), 1000u);
  // 300 + 701 is one byte over the cap, and the refusal must leave the 300 bytes already held in
  // place.
  EXPECT_FALSE(buffer.Append(bytes.data(), 701));
  EXPECT_EQ(buffer.Size(), 300u);
  // Dropping 200 leaves pattern bytes 200 to 299. Appending 300 and then 600 fills the buffer to
  // exactly 1000: pattern bytes 200 to 599, followed by 0 to 599.
  buffer.Drop(200);
  EXPECT_TRUE(buffer.Append(bytes.data() + 300, 300));
  EXPECT_TRUE(buffer.Append(bytes.data(), 600));
  EXPECT_LE(buffer.Reserved(), 1000u);
  ASSERT_EQ(buffer.Size(), 1000u);
  EXPECT_TRUE(std::equal(bytes.begin() + 200, bytes.begin() + 600, buffer.Data()));
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), buffer.Data() + 400));
}

}  // namespace
