// Positioning by picture with the index builder's own index of the file
// (not one made from FFmpeg's packet list): several pictures may then
// start in one packet and share its offset.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "indexbuilder/analizer.h"
#include "indexbuilder/tests/index_run.h"
#include "outside/quellmar/tests/index_fake.h"
#include "outside/quellmar/tests/quellmar_graph.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace quellmar::testing {
namespace {

using namespace test_support;

std::vector<FakeEntry> IndexedEntries(const std::string& fixture) {
  TempDir dir;
  const std::string path = dir.File("index.vlmix");
  CAnalizer analyzer;
  // A damaged stream indexes with a success status of its own.
  EXPECT_TRUE(SUCCEEDED(index_test::IndexFile(analyzer, TestDataPath(fixture), path)));
  std::vector<FakeEntry> out;
  for (const MpegMIX::MIX_INDEX_ENTRY& e : index_test::ReadMix(path).entries) {
    FakeEntry entry;
    entry.type = index_test::TypeText(e);
    entry.entry.time = e.time;
    entry.entry.number = e.number;
    entry.entry.offset = e.offset;
    out.push_back(entry);
  }
  return out;
}

// One pass from a picture: the first sample's sync flag, and the shown
// pictures' bytes by time.
struct Pass {
  bool startsAtSync = false;
  std::vector<uint8_t> first;  // the first sample's bytes
  size_t shownCount = 0;
  std::map<REFERENCE_TIME, std::vector<uint8_t>> shown;
};

Pass PassFrom(QuellmarGraph& graph, IMediaSeeking* seeking, LONGLONG number) {
  Pass pass;
  dshow_test::CaptureSink* sink = graph.Sink(0);
  sink->Clear();
  EXPECT_EQ(seeking->SetPositions(&number, AM_SEEKING_AbsolutePositioning, nullptr, 0), S_OK);
  EXPECT_EQ(graph.Pause(), S_OK);
  EXPECT_EQ(graph.Run(), S_OK);
  EXPECT_TRUE(graph.WaitForEndOfStream(10000));
  EXPECT_EQ(graph.Stop(), S_OK);
  const auto samples = sink->Samples();
  if (samples.empty()) return pass;
  pass.startsAtSync = samples.front().sync;
  pass.first = samples.front().bytes;
  for (const auto& s : samples) {
    EXPECT_EQ(s.preroll, s.start < 0);
    if (s.preroll) continue;
    ++pass.shownCount;
    pass.shown[s.start] = s.bytes;
  }
  return pass;
}

// The fixture's file with `entries` as its index, seeking by picture.
void ConnectIndexed(QuellmarGraph& graph, const std::string& fixture, const std::vector<FakeEntry>& entries,
                    ComPtr<IMediaSeeking>* seeking) {
  ASSERT_EQ(graph.Connect(TestDataPath(fixture)), S_OK);
  graph.AttachSinks();
  ComPtr<IQuellmarIndex> slot;
  graph.Filter()->NonDelegatingQueryInterface(IQuellmarIndex::iid, slot.ReleaseAndGetVoidAddress());
  ASSERT_EQ(slot->SetIndex(MakeFakeIndex(entries).Get()), S_OK);
  graph.Output(0)->QueryInterface(IID_IMediaSeeking, seeking->ReleaseAndGetVoidAddress());
  ASSERT_EQ((*seeking)->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
}

class IndexedSeekTest : public ::testing::TestWithParam<const char*> {};
class SceneCutSeekTest : public ::testing::TestWithParam<const char*> {};

// The pictures worth seeking to: every intra picture with the two shown
// before it and the one after, and every 6th.
std::vector<size_t> SeekTargets(const std::vector<FakeEntry>& entries) {
  std::vector<bool> picked(entries.size(), false);
  for (size_t n = 0; n < entries.size(); n += 6) picked[n] = true;
  for (const FakeEntry& e : entries) {
    if (e.type != "I" && e.type != "IDR") continue;
    for (int32_t n = e.entry.number - 2; n <= e.entry.number + 1; ++n)
      if (n >= 0 && size_t(n) < entries.size()) picked[size_t(n)] = true;
  }
  std::vector<size_t> targets;
  for (size_t n = 1; n < entries.size(); ++n)
    if (picked[n]) targets.push_back(n);
  return targets;
}

// From a picture: reading starts at an intra picture (at the file's start
// for a picture no intra picture can lead to, in a file cut after its
// intra picture), the target is shown at 0 and each later picture once, at
// its own time with its own bytes, as a pass from the start shows them.
TEST_P(IndexedSeekTest, PictureSeeksShowThePicturesOfAPassFromTheStart) {
  const std::vector<FakeEntry> entries = IndexedEntries(GetParam());
  ASSERT_FALSE(entries.empty());
  QuellmarGraph graph;
  ComPtr<IMediaSeeking> seeking;
  ASSERT_NO_FATAL_FAILURE(ConnectIndexed(graph, GetParam(), entries, &seeking));

  const Pass whole = PassFrom(graph, seeking.Get(), 0);
  ASSERT_EQ(whole.shownCount, entries.size());
  ASSERT_EQ(whole.shown.size(), entries.size());
  std::vector<REFERENCE_TIME> times;
  for (const auto& [time, bytes] : whole.shown) times.push_back(time);

  for (const size_t n : SeekTargets(entries)) {
    SCOPED_TRACE("picture " + std::to_string(n));
    const Pass pass = PassFrom(graph, seeking.Get(), static_cast<LONGLONG>(n));
    EXPECT_TRUE(pass.startsAtSync || pass.first == whole.first);
    EXPECT_EQ(pass.shownCount, entries.size() - n);
    ASSERT_EQ(pass.shown.size(), entries.size() - n);
    size_t k = n;
    for (const auto& [time, bytes] : pass.shown) {
      EXPECT_EQ(time, times[k] - times[n]) << "picture " << k;
      EXPECT_TRUE(bytes == whole.shown.at(times[k])) << "picture " << k;
      ++k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, IndexedSeekTest,
                         ::testing::Values("ps_mp2.vob", "ps_h264.vob", "sys_mpeg1.mpg", "ts_mpeg2_mp2.ts",
                                           "ts_mpeg2_open_gop.ts", "ts_h264_open_gop.ts", "ves_mpeg2.m2v",
                                           "cut_ts_mpeg2.ts", "cut_ps_mp2.vob", "cut_es_h264.264", "cut_ts_h264.ts",
                                           "es_h264_scenecut.264", "ts_h264_scenecut.ts", "ps_scr_reads_E0.vob",
                                           "ps_scr_reads_C0.vob", "sys_header_length_bit12.mpg",
                                           "ps_header_length_bit15.vob", "ves_mpeg1_lost_gop_i.m1v",
                                           // cut on an I picture whose open group's leading B
                                           // pictures have no entries
                                           "sweep/mpeg2_cuton.ts", "sweep/mpeg2_cuton.mpg",
                                           "sweep/mpeg2_cutmid.ts", "sweep/mpeg2_cutmid.mpg"),
                         [](const auto& info) { return FixtureTestName(info.param); });

// Whether H.264 bytes hold an IDR slice.
bool HoldsIdrSlice(const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i + 3 < bytes.size(); ++i)
    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && (bytes[i + 3] & 0x1F) == 5) return true;
  return false;
}

// x264's scene cuts are I pictures that are not IDR and bring neither
// parameter sets nor a recovery point: a decoder shows nothing from them.
// A seek past the second one starts at the IDR picture before them.
TEST_P(SceneCutSeekTest, StartsAtAPictureADecoderCanStartAt) {
  const std::vector<FakeEntry> entries = IndexedEntries(GetParam());
  ASSERT_EQ(entries.size(), 200u);
  ASSERT_EQ(entries[150].type, "I");
  QuellmarGraph graph;
  ComPtr<IMediaSeeking> seeking;
  ASSERT_NO_FATAL_FAILURE(ConnectIndexed(graph, GetParam(), entries, &seeking));
  for (LONGLONG n = 151; n < 200; n += 16) {
    SCOPED_TRACE("picture " + std::to_string(n));
    const Pass pass = PassFrom(graph, seeking.Get(), n);
    EXPECT_TRUE(HoldsIdrSlice(pass.first));
    EXPECT_EQ(pass.shownCount, entries.size() - static_cast<size_t>(n));
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SceneCutSeekTest, ::testing::Values("es_h264_scenecut.264", "ts_h264_scenecut.ts"),
                         [](const auto& info) { return FixtureTestName(info.param); });


// Two pictures may share a time stamp (a multiplexer that rounded its
// times): after a seek to the later one the earlier, shown before it, is
// preroll, though its time is the target's.
TEST(IndexedSeekSharedTime, PicturesShownBeforeTheTargetArePrerollAtItsTimeToo) {
  std::vector<FakeEntry> entries = IndexedEntries("ts_mpeg2_mp2.ts");
  ASSERT_GT(entries.size(), 20u);
  const size_t target = 10;
  auto byNumber = [&](size_t n) {
    return std::find_if(entries.begin(), entries.end(),
                        [&](const FakeEntry& e) { return e.entry.number == static_cast<int32_t>(n); });
  };
  ASSERT_NE(byNumber(target - 1), entries.end());
  ASSERT_NE(byNumber(target), entries.end());
  byNumber(target - 1)->entry.time = byNumber(target)->entry.time;
  QuellmarGraph graph;
  ComPtr<IMediaSeeking> seeking;
  ASSERT_NO_FATAL_FAILURE(ConnectIndexed(graph, "ts_mpeg2_mp2.ts", entries, &seeking));
  dshow_test::CaptureSink* sink = graph.Sink(0);
  LONGLONG number = static_cast<LONGLONG>(target);
  ASSERT_EQ(seeking->SetPositions(&number, AM_SEEKING_AbsolutePositioning, nullptr, 0), S_OK);
  ASSERT_EQ(graph.Pause(), S_OK);
  ASSERT_EQ(graph.Run(), S_OK);
  ASSERT_TRUE(graph.WaitForEndOfStream(10000));
  ASSERT_EQ(graph.Stop(), S_OK);
  size_t shown = 0, atZero = 0;
  for (const auto& s : sink->Samples()) {
    if (s.preroll) continue;
    ++shown;
    if (s.start == 0) ++atZero;
  }
  EXPECT_EQ(shown, entries.size() - target);
  EXPECT_EQ(atZero, 1u);
}

}  // namespace
}  // namespace quellmar::testing
