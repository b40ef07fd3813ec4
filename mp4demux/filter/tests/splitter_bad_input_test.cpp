// Files the demultiplexer cannot read as they claim: it refuses them at
// connection or plays what it can to end of stream, without hanging.

#include <gtest/gtest.h>

#include <random>

#include "mp4demux/filter/tests/scripted_source.h"
#include "mp4demux/mp4_cut_file.h"
#include "mp4demux/mp4_unread_fragments.h"
#include "mp4demux/filter/tests/splitter_graph.h"
#include "mp4demux/tests/mp4_mutations.h"
#include "platform/dshow/errors.h"
#include "tests/support/mp4_builder.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace mp4demux {
namespace {

using testing::ScriptedSource;
using testing::SplitterGraph;

std::vector<uint8_t> Fixture(const std::string& name) { return test_support::ReadTestData("mp4demux/" + name); }

void PutU32(std::vector<uint8_t>& b, uint64_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// Connects the bytes through a source in memory.
HRESULT ConnectBytes(SplitterGraph& g, std::vector<uint8_t> bytes, ComPtr<ScriptedSource>* keep) {
  keep->Attach(ScriptedSource::Create(std::move(bytes)));
  return g.ConnectSource(keep->Get(), (*keep)->Output());
}

TEST(SplitterBadInput, SampleLongerThanTheInputRingIsPassedOverAndTheRestPlays) {
  // 64 MiB claimed for the third video sample of a file longer than the
  // ring: waiting for it to arrive whole would stall the reading for good.
  std::vector<uint8_t> bytes = Fixture("mpeg4_mp2.mp4");
  const test_support::FoundBox stsz = test_support::FindBox(bytes, {"moov", "trak", "mdia", "minf", "stbl", "stsz"});
  ASSERT_GT(stsz.size, 0u);
  PutU32(bytes, stsz.offset + 20 + 2 * 4, 64u << 20);
  const uint32_t padding = 9u << 20;
  const size_t end = bytes.size();
  bytes.resize(end + padding, 0);
  PutU32(bytes, end, padding);
  std::copy_n("free", 4, bytes.begin() + long(end) + 4);

  SplitterGraph g;
  ComPtr<ScriptedSource> source;
  ASSERT_EQ(ConnectBytes(g, bytes, &source), S_OK);
  g.AttachSinks();
  ASSERT_EQ(g.Run(), S_OK);
  ASSERT_TRUE(g.WaitForEndOfStream(20000));
  EXPECT_EQ(g.Graph()->Count(EC_ERRORABORT), 0);
  EXPECT_GE(g.Sink(0)->SampleCount(), 2u);
  ASSERT_NE(g.Sink(1), nullptr);
  EXPECT_EQ(g.Sink(1)->SampleCount(), size_t(g.Splitter()->Parser().GetSamplesTable().GetTrackSampleCount(2)))
      << "the sound track, in chunks of its own, is delivered whole";
  EXPECT_EQ(source->readEnd.load(), LONGLONG(bytes.size()));
}

TEST(SplitterBadInput, MediaDataLongerThanTheFileIsRefusedAtConnection) {
  std::vector<uint8_t> bytes = Fixture("mpeg4_mp2.mp4");
  const test_support::FoundBox mdat = test_support::FindBox(bytes, {"mdat"});
  ASSERT_GT(mdat.size, 0u);
  PutU32(bytes, mdat.offset, uint32_t(mdat.size + 100000));
  SplitterGraph g;
  ComPtr<ScriptedSource> source;
  EXPECT_EQ(ConnectBytes(g, bytes, &source), E_FAIL);
  EXPECT_EQ(g.Splitter()->GetPinCount(), 1);
}

// Cut inside its media data or inside its movie box, the file is refused
// with the reason, which the programs turn into their message.
TEST(SplitterBadInput, AFileCutShortIsRefusedAsCut) {
  SplitterGraph g;
  ComPtr<ScriptedSource> source;
  EXPECT_EQ(ConnectBytes(g, Fixture("cut_faststart.mp4"), &source), MP4_E_FILE_CUT);
  EXPECT_EQ(g.Splitter()->GetPinCount(), 1);

  const std::vector<uint8_t> whole = Fixture("mpeg4_mp2.mp4");
  const test_support::FoundBox moov = test_support::FindBox(whole, {"moov"});
  ASSERT_GT(moov.size, 0u);
  const std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(moov.offset + 600));
  SplitterGraph cutInMovie;
  ComPtr<ScriptedSource> cutSource;
  EXPECT_EQ(ConnectBytes(cutInMovie, cut, &cutSource), MP4_E_MOVIE_CUT);
  EXPECT_EQ(cutInMovie.Splitter()->GetPinCount(), 1);
}

// A file whose movie box holds its first fragment plays what the movie box
// holds, and the filter tells how many movie fragments it left unread.
TEST(SplitterBadInput, AFileFragmentedAfterItsMovieBoxPlaysTheMovieBoxAndCountsTheRest) {
  SplitterGraph g;
  ComPtr<IMP4UnreadFragments> fragments;
  ASSERT_EQ(g.Splitter()->QueryInterface(IMP4UnreadFragments::iid, fragments.ReleaseAndGetVoidAddress()), S_OK);
  uint32_t count = 7;
  EXPECT_EQ(fragments->GetUnreadFragments(&count), S_OK);
  EXPECT_EQ(count, 0u) << "nothing connected";
  EXPECT_EQ(fragments->GetUnreadFragments(nullptr), E_POINTER);
  ComPtr<ScriptedSource> source;
  ASSERT_EQ(ConnectBytes(g, Fixture("frag_keyframe.mp4"), &source), S_OK);
  EXPECT_EQ(fragments->GetUnreadFragments(&count), S_OK);
  EXPECT_EQ(count, 3u);
  g.AttachSinks();
  ASSERT_EQ(g.Run(), S_OK);
  ASSERT_TRUE(g.WaitForEndOfStream(20000));
  EXPECT_EQ(g.Graph()->Count(EC_ERRORABORT), 0);
  // The 25 pictures of the movie box, the parameter sets before the first.
  EXPECT_EQ(g.Splitter()->Parser().GetSamplesTable().GetTrackSampleCount(1), 25);
  EXPECT_EQ(g.Sink(0)->SampleCount(), 26u);
}

// ---- damaged files through the whole filter ---------------------------------

class SplitterDamagedFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(SplitterDamagedFiles, ConnectOrRefuseAndPlayToEndOfStream) {
  const std::vector<uint8_t> file = Fixture(GetParam());
  std::vector<uint64_t> headers;
  testing::FindHeaders(file, 0, file.size(), 0, headers);
  ASSERT_FALSE(headers.empty());
  const uint64_t seed = test_support::Seed();
  const int iterations = test_support::Iterations(200);
  for (int i = 0; i < iterations; ++i) {
    if (test_support::MutantIndex() >= 0 && i != test_support::MutantIndex()) continue;
    std::mt19937_64 rng(seed * 1000003 + static_cast<uint64_t>(i));
    SCOPED_TRACE("--seed=" + std::to_string(seed) + " --mutant=" + std::to_string(i));
    SplitterGraph g;
    ComPtr<ScriptedSource> source;
    if (ConnectBytes(g, testing::Mutate(file, headers, rng), &source) != S_OK) continue;
    g.AttachSinks();
    ASSERT_EQ(g.Run(), S_OK);
    // The watchdog: a stream that never ends fails the case, it does not
    // hang the run.
    ASSERT_TRUE(g.WaitForEndOfStream(5000));
    ASSERT_EQ(g.Stop(), S_OK);
  }
}

const char* const kDamaged[] = {"h264_aac.mp4", "mpeg4_mp2.mp4", "h263_aac.3gp", "psp.mp4", "mpeg4_aac.mov"};
INSTANTIATE_TEST_SUITE_P(Demux, SplitterDamagedFiles, ::testing::ValuesIn(kDamaged),
                         [](const auto& info) { return test_support::FixtureTestName(info.param); });

}  // namespace
}  // namespace mp4demux
