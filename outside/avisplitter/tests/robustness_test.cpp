// Damaged and unusual AVI files: cut indexes, no index, chunks larger than
// the format says or than the file holds, no video; seeded mutants of the
// fixtures through connect and full delivery, under a watchdog.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "outside/avifile/tests/avi_test_builder.h"
#include "outside/avisplitter/tests/avi_graph.h"
#include "outside/avisplitter/tests/avi_oracle.h"
#include "outside/common/tests/hang_watchdog.h"
#include "platform/dshow/errors.h"
#include "spl/tests/mutation.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace spl_test {
// Only the mutation loop over built streams runs here.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ParserMutation);
}  // namespace spl_test

namespace avisplitter::testing {
namespace {

using avifile_test::IndexStyle;

// A video sample: a VOP header of the type, then `size` bytes in all.
std::vector<uint8_t> Vop(char type, size_t size) {
  std::vector<uint8_t> v(std::max<size_t>(size, 5), 0x55);
  const uint8_t code = type == 'I' ? 0x00 : type == 'P' ? 0x40 : 0x80;
  std::memcpy(v.data(), "\0\0\1\xB6", 4);
  v[4] = code;
  return v;
}

avifile_test::TestStream VideoStream(uint32_t sizeImage) {
  avifile_test::TestStream s;
  s.handler = "XVID";
  s.format = avifile_test::BitmapInfoHeader(16, 16, "XVID", sizeImage);
  return s;
}

avifile_test::TestStream PcmStream() {
  avifile_test::TestStream s;
  s.type = "auds";
  s.handler = std::string(4, '\0');
  s.scale = 1;
  s.rate = 8000;
  s.format = {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0};  // PCM, mono, 8 kHz, 8 bit
  return s;
}

// Ten pictures I P P…, each `size` bytes.
std::vector<avifile_test::TestSample> Pictures(size_t size) {
  std::vector<avifile_test::TestSample> samples;
  for (int i = 0; i < 10; ++i) samples.push_back({0, Vop(i == 0 ? 'I' : 'P', size)});
  return samples;
}

struct BadCase {
  const char* name;
  std::vector<uint8_t> (*build)();
  size_t videoSamples;  // delivered; 0 for a file without video
  size_t sampleBytes;   // of each
};

const BadCase kBad[] = {
    {"TruncatedIdx1GivesTheEntriesUpToTheCut",
     [] {
       auto avi = avifile_test::BuildAvi({VideoStream(0)}, Pictures(100), IndexStyle::Idx1Relative);
       avi.resize(avi.size() - 16 * 4 - 8);  // four and a half of ten entries gone
       return avi;
     },
     5, 100},
    {"NoIndexIsRebuiltFromMovi",
     [] { return avifile_test::BuildAvi({VideoStream(0)}, Pictures(100), IndexStyle::None); }, 10, 100},
    {"ChunkLargerThanBiSizeImageStillReads",
     [] { return avifile_test::BuildAvi({VideoStream(16)}, Pictures(5000), IndexStyle::Idx1Relative); }, 10, 5000},
    {"ChunkBeyondTheFileEndsTheStreamThere",
     [] {
       auto avi = avifile_test::BuildAvi({VideoStream(0)}, Pictures(100), IndexStyle::None);
       avi.resize(avi.size() - 50);  // the last chunk is cut
       return avi;
     },
     9, 100},
    {"NoVideoConnectsTheAudioOnly",
     [] {
       std::vector<avifile_test::TestSample> samples(4, {0, std::vector<uint8_t>(800, 0x80)});
       return avifile_test::BuildAvi({PcmStream()}, samples, IndexStyle::Idx1Relative);
     },
     0, 800},
};

class BadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadInput, DeliversWhatTheFileHolds) {
  test_support::TempDir dir;
  const std::string path = dir.File("bad.avi");
  avifile_test::WriteFile(path, GetParam().build());
  AviGraph graph;
  ASSERT_EQ(graph.Open(path), S_OK);
  ASSERT_EQ(graph.OutputCount(), 1u);
  CMediaType type;
  ASSERT_EQ(graph.Output(0)->GetMediaType(0, &type), S_OK);
  const bool video = GetParam().videoSamples > 0;
  EXPECT_EQ(type.majortype, video ? MEDIATYPE_Video : MEDIATYPE_Audio);
  ComPtr<IMediaSeeking> seeking;
  graph.Output(0)->QueryInterface(IID_IMediaSeeking, seeking.ReleaseAndGetVoidAddress());
  ASSERT_TRUE(seeking);
  EXPECT_EQ(seeking->IsFormatSupported(&TIME_FORMAT_FRAME), video ? S_OK : S_FALSE);
  if (!video) {
    EXPECT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), E_INVALIDARG);
  }
  graph.AttachSinks();
  ASSERT_TRUE(graph.Run());
  ASSERT_TRUE(graph.WaitForEndOfStream(10000));
  const auto got = graph.Sink(0)->Samples();
  ASSERT_EQ(got.size(), video ? GetParam().videoSamples : 4u);
  for (const auto& s : got) EXPECT_EQ(size_t(s.actual), GetParam().sampleBytes);
  if (video) {
    EXPECT_TRUE(got.front().sync);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, BadInput, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

// Mutants through connect, then delivery of everything to the end of
// stream: refused, or played to the end, never a hang.
void ConnectAndDeliver(const std::vector<uint8_t>& mutant, std::mt19937&) {
  static test_support::TempDir dir;
  static outside_test::HangWatchdog watchdog(std::chrono::seconds(60));
  const std::string path = dir.File("mutant.avi");
  avifile_test::WriteFile(path, mutant);
  watchdog.Begin("AVI splitter mutant (seed and number above)");
  {
    AviGraph graph;
    if (graph.Open(path) == S_OK) {
      graph.AttachSinks();
      EXPECT_TRUE(graph.Run());
      EXPECT_TRUE(graph.WaitForEndOfStream(20000));
    }
  }
  watchdog.End();
}

struct MutationCase {
  const char* fixture;
  Layout layout;
};

class AviMutation : public ::testing::TestWithParam<MutationCase> {};

TEST_P(AviMutation, IsRefusedOrDeliveredToTheEnd) {
  spl_test::RunMutants(FixtureBytes(GetParam().fixture, GetParam().layout), &ConnectAndDeliver);
}

const MutationCase kMutated[] = {
    {"avi_xvid_bf1_mp3.avi", Layout::AsMade},
    {"avi_xvid_bf2_pcm.avi", Layout::OpenDmlParts},
    {"avi_xvid_bf2_pcm.avi", Layout::NoIndex},
};
INSTANTIATE_TEST_SUITE_P(Fixtures, AviMutation, ::testing::ValuesIn(kMutated), [](const auto& info) {
  return test_support::FixtureTestName(info.param.fixture) + "_" + LayoutName(info.param.layout);
});

}  // namespace
}  // namespace avisplitter::testing
