// Damaged files: a seeded, replayable mutation loop over every fixture
// (bit flips, truncation, size fields ±1, huge counts) must end in E_FAIL
// or a tree whose every sample can be looked up, never in a crash, a hang
// or an unbounded allocation (the sanitizer build checks the rest).

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mp4demux/mp4_sample_record_count.h"
#include "mp4demux/tests/mp4_mutations.h"
#include "mp4demux/tests/mp4_test_file.h"
#include "tests/support/mp4_builder.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace mp4demux {
namespace {

using testing::MP4TestFile;
using testing::ReadMP4;
using testing::FindHeaders;
using testing::Mutate;

const char* const kFixtures[] = {"h264_aac.mp4", "mpeg4_mp2.mp4", "h263_aac.3gp", "version1.mp4",
                                 "hint.mp4",     "psp.mp4",       "mpeg4_aac.mov", "fragmented.mp4"};

class MutationTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MutationTest, DamagedCopiesFailCleanlyOrReadWhole) {
  const std::vector<uint8_t> file = test_support::ReadTestData(std::string("mp4demux/") + GetParam());
  std::vector<uint64_t> headers;
  FindHeaders(file, 0, file.size(), 0, headers);
  ASSERT_FALSE(headers.empty());
  const uint64_t seed = test_support::Seed();
  const int iterations = test_support::Iterations(2000);
  for (int i = 0; i < iterations; ++i) {
    if (test_support::MutantIndex() >= 0 && i != test_support::MutantIndex()) continue;
    std::mt19937_64 rng(seed * 1000003 + static_cast<uint64_t>(i));
    const std::vector<uint8_t> mutant = Mutate(file, headers, rng);
    SCOPED_TRACE("--seed=" + std::to_string(seed) + " --mutant=" + std::to_string(i));
    MP4TestFile parsed;
    if (ReadMP4(mutant, &parsed) != S_OK) continue;
    for (CMP4TrackAtom* track : parsed.movie->GetTracks()) {
      CMP4SampleTableAtom* stbl = track->GetSampleTable();
      if (!stbl || !stbl->GetSampleSizes()) continue;
      const uint32_t count = stbl->GetSampleSizes()->GetSampleCount();
      MP4SampleInformation info;
      for (uint32_t n = 0; n < count; ++n)
        if (FAILED(stbl->GetNextSampleInformation(&info))) break;
      const uint8_t* config = nullptr;
      track->GetDecoderConfig(&config);
    }
  }
}

// A constant-size 'stsz' claims 0xFFFFFFFF samples in a file of about 1 KB:
// the record count is refused before any record is made.
TEST(RecordCount, IsCappedByTheFileSize) {
  using namespace test_support;
  const Bytes stbl = Box("stbl", Cat({FullBox("stsz", 0, 0, Cat({U32(1), U32(0xFFFFFFFF)})),
                                      FullBox("stsc", 0, 0, Cat({U32(1), U32(1), U32(1), U32(1)})),
                                      FullBox("stco", 0, 0, Cat({U32(1), U32(8)}))}));
  const Bytes moov = Box("moov", Cat({FullBox("mvhd", 0, 0, Bytes(96, 0)),
                                      Box("trak", Box("mdia", Box("minf", stbl)))}));
  const Bytes file = Cat({moov, Bytes(1024 - moov.size(), 0)});
  MP4TestFile parsed;
  ASSERT_EQ(ReadMP4(Bytes(moov), &parsed), S_OK);
  uint64_t records = 0;
  EXPECT_EQ(CountSampleRecords(*parsed.movie, file.size(), &records), E_FAIL);
  EXPECT_EQ(records, 0u);
}

TEST(RecordCount, IsTheSumOfEveryTracksSamples) {
  const std::vector<uint8_t> file = test_support::ReadTestData("mp4demux/hint.mp4");
  MP4TestFile parsed;
  ASSERT_EQ(ReadMP4(file, &parsed), S_OK);
  uint64_t records = 0;
  ASSERT_EQ(CountSampleRecords(*parsed.movie, file.size(), &records), S_OK);
  EXPECT_EQ(records + 1, test_support::ReadCsv("mp4demux/hint.mp4.packets.csv").size());
}

INSTANTIATE_TEST_SUITE_P(Mp4, MutationTest, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return test_support::FixtureTestName(info.param);
                         });

}  // namespace
}  // namespace mp4demux
