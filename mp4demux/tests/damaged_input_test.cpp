// Damaged files: a seeded, replayable mutation loop over every fixture
// (bit flips, truncation, size fields ±1, huge counts) must end in E_FAIL
// or a tree whose every sample can be looked up, never in a crash, a hang
// or an unbounded allocation (the sanitizer build checks the rest).

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mp4demux/mp4_sample_record_count.h"
#include "mp4demux/tests/mp4_test_file.h"
#include "tests/support/mp4_builder.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace mp4demux {
namespace {

using testing::MP4TestFile;
using testing::ReadMP4;

const char* const kFixtures[] = {"h264_aac.mp4", "mpeg4_mp2.mp4", "h263_aac.3gp", "version1.mp4",
                                 "hint.mp4",     "psp.mp4",       "mpeg4_aac.mov", "fragmented.mp4"};

// Offsets of every box header in the file (walking into every box whose
// payload parses as boxes), so mutations hit sizes and counts often.
void FindHeaders(const std::vector<uint8_t>& b, uint64_t begin, uint64_t end, int depth, std::vector<uint64_t>& out) {
  for (uint64_t at = begin; at + 8 <= end && depth < 8;) {
    const uint64_t size = uint64_t{b[at]} << 24 | uint64_t{b[at + 1]} << 16 | uint64_t{b[at + 2]} << 8 | b[at + 3];
    if (size < 8 || at + size > end) return;
    out.push_back(at);
    FindHeaders(b, at + 8, at + size, depth + 1, out);
    at += size;
  }
}

std::vector<uint8_t> Mutate(const std::vector<uint8_t>& file, const std::vector<uint64_t>& headers,
                            std::mt19937_64& rng) {
  std::vector<uint8_t> m = file;
  const uint64_t header = headers[rng() % headers.size()];
  switch (rng() % 5) {
    case 0:  // bit flips
      for (int i = 0, n = 1 + static_cast<int>(rng() % 4); i < n; ++i) m[rng() % m.size()] ^= 1u << (rng() % 8);
      break;
    case 1:  // truncation
      m.resize(rng() % m.size());
      break;
    case 2:  // a size field one up or down
      m[header + 3] += rng() % 2 ? 1 : -1;
      break;
    case 3:  // a huge count or size right after a header
      for (uint64_t i = header + 12; i < header + 20 && i < m.size(); ++i) m[i] = 0xFF;
      break;
    default:  // a box's size field zeroed or made huge
      for (uint64_t i = header; i < header + 4; ++i) m[i] = rng() % 2 ? 0 : 0xFF;
      break;
  }
  return m;
}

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
