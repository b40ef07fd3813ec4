/*
 * Drives probing, pre-scanning and demultiplexing over truncated, randomly damaged and endless
 * input. DemuxAll runs that chain for all the tests, and its callbacks check the size of each unit
 * as it arrives. The tests differ in how they spoil the bytes and in the size of the pieces they
 * feed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "outside/quellmar/demux_session.h"
#include "outside/quellmar/tests/memory_reader.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace quellmar {
namespace {

using namespace test_support;

// Probes, pre-scans and demultiplexes bytes in pieces of `step`; the count
// of pictures of every output.
size_t DemuxAll(const std::vector<uint8_t>& file, size_t step) {
  const ProbeResult probe = ProbeStream(file.data(), file.size());
  // Input the probe turns down counts as zero pictures, which is a valid outcome for a damaged
  // file.
  if (probe.hr != S_OK) return 0;
  DemuxSession session(probe);
  const DemuxSession::Reader reader = testing::MemoryReader(file);
  if (!session.Prescan(reader, 10'000'000)) return 0;
  size_t pictures = 0;
  session.Start({[&](size_t, PictureUnit&& unit) {
                   EXPECT_LE(unit.bytes.size(), PictureCutter::kMaxUnitBytes + step);
                   ++pictures;
                 },
                 [](size_t, AudioUnit&& unit) { EXPECT_LE(unit.bytes.size(), DemuxSession::kMaxAudioUnit + 65536); }});
  // A step of zero would never advance, so callers pass at least 1.
  for (size_t at = 0; at < file.size(); at += step)
    session.Feed(static_cast<int64_t>(at), file.data() + at, std::min(step, file.size() - at));
  session.Finish();
  return pictures;
}

const char* const kFixtures[] = {"ts_mpeg2_mp2.ts", "ts_h264_aac.ts", "m2ts_h264_ac3.m2ts", "ps_ac3_lpcm.vob",
                                 "sys_mpeg1.mpg",   "ves_mpeg2.m2v",  "es_h264.264",        "es_mpeg4.m4v"};

class DamagedInputTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DamagedInputTest, AFileCutAnywhereEndsWithFewerPictures) {
  const std::vector<uint8_t> file = ReadTestData(GetParam());
  const size_t whole = DemuxAll(file, 65536);
  // For a file of 3000 bytes the cuts fall at 1000, 1501 and 2999.
  for (size_t cut : {file.size() / 3, file.size() / 2 + 1, file.size() - 1}) {
    const std::vector<uint8_t> part(file.begin(), file.begin() + static_cast<ptrdiff_t>(cut));
    EXPECT_LE(DemuxAll(part, 4096), whole) << "cut at " << cut;
  }
}

TEST_P(DamagedInputTest, RandomDamageNeverCrashes) {
  const std::vector<uint8_t> file = ReadTestData(GetParam());
  // One generator serves all runs, so repeating a failed run means starting from the same seed and
  // going through the runs before it.
  std::mt19937_64 random(Seed());
  const int runs = Iterations(20);
  for (int run = 0; run < runs; ++run) {
    std::vector<uint8_t> damaged = file;
    // Between 1 and 64 bytes are overwritten. A position can be drawn twice, and a new value can
    // equal the old one.
    const size_t flips = 1 + random() % 64;
    for (size_t i = 0; i < flips; ++i) damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
    SCOPED_TRACE("seed " + std::to_string(Seed()) + " run " + std::to_string(run));
    DemuxAll(damaged, 1 + random() % 9000);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DamagedInputTest, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return FixtureTestName(info.param); });

TEST(DamagedInputTest, NoiseAfterAStreamHeaderHoldsNoUnboundedMemory) {
  // A sequence header, then megabytes without a start code.
  std::vector<uint8_t> file = {0, 0, 1, 0xB3, 0x16, 0x01, 0x20, 0x13, 0xFF, 0xFF, 0xE0, 0x18,
                               0, 0, 1, 0x00, 0x00, 0x0F, 0xFF, 0xF8};
  // The 20 header bytes stay in place and the rest is filled with 0xA5, which forms no start code.
  file.resize(PictureCutter::kMaxUnitBytes * 2, 0xA5);
  DemuxAll(file, 1 << 20);
}

}  // namespace
}  // namespace quellmar
