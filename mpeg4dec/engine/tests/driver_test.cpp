// The driver on the decoder fixtures, with a picture decoder that records
// what it is handed: the same pictures under any chunking, the skip, drop
// and error rules, drain and clearing the input.
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/tests/engine_test_support.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

// Feeds fixture streams to the decoder core and compares the pictures it hands on with the types
// FFmpeg recorded for the same file. Most tests go through RunDriver, turn its recording into type
// letters with Types and compare them with OracleTypes, or with that string after the skip, drop
// or error rule has been applied to it. The tests on sample times and on clearing drive
// Mpeg4DecoderCore by hand: they install the recording decoder, push data, then make calls without
// data so that pictures still held can come out.
const char* const kMpeg4Fixtures[] = {"m4d_intra_q2.m4v",   "m4d_sp_ip.m4v",        "m4d_packets.m4v",
                                      "m4d_partitioned.m4v", "m4d_bframes_packets.m4v", "m4d_qpel.m4v",
                                      "m4d_interlaced.m4v", "m4d_xvid_gmc.m4v",     "m4d_xvid_nvop.m4v",
                                      "m4d_h263_qcif_gob.263", "m4d_h263_sqcif.263", "m4d_h263p_custom.263"};

// The picture types FFmpeg read, in stream order, from FILE.pict.txt.
std::string OracleTypes(const std::string& fixture) {
  std::ifstream in(test_support::TestDataPath(fixture + ".pict.txt"));
  std::string types;
  for (std::string line; std::getline(in, line);) {
    for (const char* t : {" I ", " P ", " B ", " S "})
      if (line.find(t) != std::string::npos) types += t[1];
  }
  return types;
}

// Coding types 0 to 3 index the letters I, P, B and S; a higher value becomes '?', which matches
// no oracle letter and so shows up as a difference.
std::string Types(const std::vector<SeenPicture>& seen, bool codedOnly = true) {
  std::string types;
  for (const SeenPicture& s : seen)
    if (s.coded || !codedOnly) types += "IPBS?"[s.codingType < 4 ? s.codingType : 4];
  return types;
}

// What does not depend on how the stream was cut into samples.
std::vector<SeenPicture> WithoutSampleTimes(std::vector<SeenPicture> seen) {
  // The time belongs to the sample that held the header, so it moves with the cuts. The vector is
  // taken by value, which leaves the caller's run as it was.
  for (SeenPicture& s : seen) s.sampleTime = 0;
  return seen;
}

class DriverOnFixture : public testing::TestWithParam<const char*> {};

TEST_P(DriverOnFixture, HandsEveryCodedPictureToTheDecoderAndDeliversEachOnce) {
  const std::vector<uint8_t> stream = test_support::ReadTestData(GetParam());
  const DriverRun run = RunDriver(stream);
  EXPECT_EQ(Types(run.seen), OracleTypes(GetParam()));
  EXPECT_EQ(run.delivered.size(), run.seen.size());
  EXPECT_EQ(run.skipped, 0);
}

TEST_P(DriverOnFixture, RandomPiecesGiveTheSamePicturesAsOnePush) {
  const std::vector<uint8_t> stream = test_support::ReadTestData(GetParam());
  const DriverRun whole = RunDriver(stream);
  std::mt19937 rng(static_cast<uint32_t>(test_support::Seed()));
  // With pieces of at most 7 bytes, a four-byte start code can fall across two pushes.
  for (size_t maxPiece : {7, 300, 20000}) {
    SCOPED_TRACE(testing::Message() << "seed " << test_support::Seed() << " pieces up to " << maxPiece);
    const DriverRun pieces = RunDriver(stream, {}, &rng, maxPiece);
    EXPECT_EQ(WithoutSampleTimes(pieces.seen), WithoutSampleTimes(whole.seen));
    EXPECT_EQ(pieces.delivered.size(), whole.delivered.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DriverOnFixture, testing::ValuesIn(kMpeg4Fixtures),
                         [](const auto& info) { return test_support::FixtureTestName(info.param); });

TEST(Driver, EachPictureCarriesTheTimeOfTheSampleThatHeldItsHeader) {
  const std::vector<uint8_t> stream = test_support::ReadTestData("m4d_bframes_packets.m4v");
  Mpeg4DecoderCore core;
  RecordingDecoder decoder;
  RecordingOutput output;
  core.SetPictureDecoder(&decoder);
  core.SetOutputHook(&output);
  // One sample per unit; a VOP's sample has the VOP's number as its time,
  // other units carry no time.
  int vop = 0;
  // Each unit begins with its start code, 00 00 01 and a value byte, so the byte at offset 3 tells
  // what the unit is; 0xB6 marks a VOP.
  for (const Unit& u : SplitUnits(stream)) {
    SampleTimeInfo time;
    if (stream[u.begin + 3] == 0xB6) {
      // The counter goes up first, so the first VOP gets 1000, and picture i of the recording is
      // expected at 1000 * (i + 1).
      time.start = 1000 * ++vop;
      time.valid = 1;
    }
    int32_t pending = 0;
    DecodeResult r{};
    core.DecodeData(stream.data() + u.begin, static_cast<int32_t>(u.end - u.begin), time, pending, r);
  }
  for (int i = 0; i < 10; ++i) {
    int32_t pending = 0;
    DecodeResult r{};
    core.DecodeData(nullptr, 0, SampleTimeInfo{}, pending, r);
  }
  ASSERT_EQ(static_cast<int>(decoder.seen.size()), vop);
  for (int i = 0; i < vop; ++i) {
    EXPECT_TRUE(decoder.seen[i].timeValid);
    EXPECT_EQ(decoder.seen[i].sampleTime, 1000 * (i + 1)) << "picture " << i;
  }
  ASSERT_EQ(output.delivered.size(), decoder.seen.size());
  // Display order I B B P: the first B keeps the time of its own sample,
  // and the start times never go back.
  EXPECT_EQ(JoinTime(output.delivered[1].time.startLow, output.delivered[1].time.startHigh), 3000);
  // The P-VOP arrived with 2000 but is shown after the second B with 4000, so passing sample times
  // on unchanged would fail here.
  for (size_t i = 1; i < output.delivered.size(); ++i)
    EXPECT_GE(JoinTime(output.delivered[i].time.startLow, output.delivered[i].time.startHigh),
              JoinTime(output.delivered[i - 1].time.startLow, output.delivered[i - 1].time.startHigh))
        << "picture " << i;
}

struct SkipCase {
  const char* name;
  uint32_t skipMode;
  const char* kept;  // picture types still decoded
};
class SkipMode : public testing::TestWithParam<SkipCase> {};

TEST_P(SkipMode, DecodesOnlyThePictureTypesTheModeKeeps) {
  const std::vector<uint8_t> stream = test_support::ReadTestData("m4d_bframes_packets.m4v");
  CoreOptions options;
  options.skipMode = GetParam().skipMode;
  const DriverRun run = RunDriver(stream, options);
  std::string expected;
  for (char t : OracleTypes("m4d_bframes_packets.m4v"))
    if (std::string(GetParam().kept).find(t) != std::string::npos) expected += t;
  EXPECT_EQ(Types(run.seen), expected);
  const std::string all = OracleTypes("m4d_bframes_packets.m4v");
  // The counter must match exactly the letters filtered out; a picture skipped for another reason
  // would make it too high.
  EXPECT_EQ(run.skipped, static_cast<int64_t>(all.size() - expected.size()));
}

INSTANTIATE_TEST_SUITE_P(Modes, SkipMode,
                         testing::Values(SkipCase{"All", 0, "IPBS"}, SkipCase{"NoB", 1, "IPS"},
                                         SkipCase{"IntraOnly", 2, "I"}),
                         [](const auto& info) { return std::string(info.param.name); });

class DropRate : public testing::TestWithParam<uint32_t> {};

TEST_P(DropRate, DropsBVopsWhileTheDroppedShareIsBelowTheRate) {
  const std::vector<uint8_t> stream = test_support::ReadTestData("m4d_bframes_packets.m4v");
  CoreOptions options;
  options.bDropRate = GetParam();
  const DriverRun run = RunDriver(stream, options);
  // The rule replayed over the picture types.
  int64_t all = 0, dropped = 0;
  std::string kept;
  for (char t : OracleTypes("m4d_bframes_packets.m4v")) {
    // A B-VOP goes while dropped / all, taken before it is counted, is below rate / 1000;
    // multiplying across avoids a division. At rate 500 with I P B B P B B, the first B sees 1000
    // > 0 and goes, the second 1500 > 1000 and goes, the third 2500 > 2000 and goes, the fourth
    // 3000 > 3000, which is false, so it stays.
    if (t == 'B' && int64_t{GetParam()} * all > dropped * 1000) {
      ++dropped;
      ++all;
      continue;
    }
    ++all;
    kept += t;
  }
  EXPECT_EQ(run.droppedB, dropped);
  EXPECT_EQ(Types(run.seen), kept);
  if (GetParam() == 0) {
    EXPECT_EQ(dropped, 0);
  }
  // At 1000 the condition becomes all > dropped, which holds once a single picture has been kept.
  if (GetParam() == 1000) {
    EXPECT_EQ(kept.find('B'), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, DropRate, testing::Values(0u, 500u, 1000u),
                         [](const auto& info) { return "Rate" + std::to_string(info.param); });

TEST(Driver, AfterADamagedPictureSkipTillIntraDecodesNothingUntilTheNextIVop) {
  const std::vector<uint8_t> stream = test_support::ReadTestData("m4d_sp_ip.m4v");
  const std::string types = OracleTypes("m4d_sp_ip.m4v");
  const size_t nextI = types.find('I', 1);
  ASSERT_NE(nextI, std::string::npos);
  const DriverRun run = RunDriver(stream, {}, nullptr, 0, {2});
  // Pictures 0..2 were handed over, then nothing until the next I-VOP.
  EXPECT_EQ(Types(run.seen), types.substr(0, 3) + types.substr(nextI));
  // The damaged picture was handed to the decoder but is not delivered, which accounts for the one
  // missing.
  EXPECT_EQ(run.delivered.size(), run.seen.size() - 1);
  for (const DecodedPicture& p : run.delivered) EXPECT_FALSE(p.damaged);
}

TEST(Driver, AfterADamagedPictureDecodeAnywayDeliversItAndGoesOn) {
  const std::vector<uint8_t> stream = test_support::ReadTestData("m4d_sp_ip.m4v");
  CoreOptions options;
  options.errorMode = 1;
  const DriverRun run = RunDriver(stream, options, nullptr, 0, {2});
  EXPECT_EQ(Types(run.seen), OracleTypes("m4d_sp_ip.m4v"));
  ASSERT_EQ(run.delivered.size(), run.seen.size());
  EXPECT_TRUE(run.delivered[2].damaged);
  EXPECT_FALSE(run.delivered[3].damaged);
}

TEST(Driver, VopsBeforeAnyLayerAreCountedAsSkipped) {
  std::vector<uint8_t> stream = test_support::ReadTestData("m4d_sp_ip.m4v");
  // Drop the layer header: every VOP then comes before any layer.
  std::vector<uint8_t> without;
  // Value bytes 0x20 to 0x2F are the video object layer start codes. Units with other codes are
  // copied whole, so the VOPs themselves stay intact.
  for (const Unit& u : SplitUnits(stream))
    if (stream[u.begin + 3] < 0x20 || stream[u.begin + 3] > 0x2F)
      without.insert(without.end(), stream.begin() + u.begin, stream.begin() + u.end);
  const DriverRun run = RunDriver(without);
  EXPECT_TRUE(run.seen.empty());
  EXPECT_EQ(run.skipped, static_cast<int64_t>(OracleTypes("m4d_sp_ip.m4v").size()));
}

TEST(Driver, PicturesWithToolsTheEngineLacksAreSkippedAndCounted) {
  // FFmpeg's advanced intra coding comes with modified quantisation.
  const std::vector<uint8_t> stream = test_support::ReadTestData("m4d_h263p_aic_mq.263");
  const DriverRun run = RunDriver(stream);
  const std::string types = OracleTypes("m4d_h263p_aic_mq.263");
  EXPECT_TRUE(run.seen.empty());
  EXPECT_EQ(run.unsupported, static_cast<int64_t>(types.size()));
  EXPECT_EQ(run.skipped, static_cast<int64_t>(types.size()));
}

TEST(Driver, ClearInputRestartsAtTheNextIVopAndKeepsNothingBuffered) {
  const std::vector<uint8_t> stream = test_support::ReadTestData("m4d_bframes_packets.m4v");
  Mpeg4DecoderCore core;
  RecordingDecoder decoder;
  core.SetPictureDecoder(&decoder);
  const std::vector<Unit> units = SplitUnits(stream);
  // Everything up to the fifth VOP, then clear, then the rest.
  size_t cut = 0;
  int vops = 0;
  for (const Unit& u : units)
    if (stream[u.begin + 3] == 0xB6 && ++vops == 5) cut = u.begin;
  int32_t pending = 0;
  DecodeResult r{};
  // Ten bytes of the fifth VOP go in as well, so its unit is still unfinished when ClearInput is
  // called.
  core.DecodeData(stream.data(), static_cast<int32_t>(cut + 10), SampleTimeInfo{}, pending, r);
  for (int i = 0; i < 20; ++i) core.DecodeData(stream.data(), 0, SampleTimeInfo{}, pending, r);
  const size_t before = decoder.seen.size();
  core.ClearInput();
  // The fifth VOP is pushed again from its start code; ten old bytes left in the buffer would
  // stand in front of it.
  core.DecodeData(stream.data() + cut, static_cast<int32_t>(stream.size() - cut), SampleTimeInfo{}, pending, r);
  // The drain ends when pending reaches 0; the bound on i only keeps a core that doesn't get there
  // from hanging the test.
  for (size_t i = 0; i < stream.size(); ++i) {
    core.DecodeData(nullptr, 0, SampleTimeInfo{}, pending, r);
    if (pending == 0) break;
  }
  // A layer is needed again, and the first picture after it must be an I-VOP.
  const std::string after = Types({decoder.seen.begin() + static_cast<long>(before), decoder.seen.end()});
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after[0], 'I');
}

TEST(Driver, RandomBytesAndASampleWithoutStartCodesDecodeNothing) {
  std::mt19937 rng(static_cast<uint32_t>(test_support::Seed()));
  std::vector<uint8_t> noise(200000);
  // Setting bit 1 rules out both values, so neither 00 00 01 nor the run of zero bits that opens
  // an H.263 start code can occur.
  for (uint8_t& b : noise) b = static_cast<uint8_t>(rng() | 0x02);  // never 00 or 01
  const DriverRun run = RunDriver(noise, {}, &rng, 5000);
  EXPECT_TRUE(run.seen.empty());
  EXPECT_TRUE(run.delivered.empty());
}

TEST(Driver, AUnitLongerThanTheBufferCapIsAbandonedAndTheNextOneDecodes) {
  const std::vector<uint8_t> fixture = test_support::ReadTestData("m4d_intra_q31.m4v");
  // A start code, then 1.2 MB without one, then the real stream.
  std::vector<uint8_t> stream = {0x00, 0x00, 0x01, 0xB2};
  // The filler has no zero byte, so no start code can begin in it and the unit runs on for
  // 1,200,004 bytes until the fixture starts.
  stream.resize(stream.size() + 1200000, 0x55);
  stream.insert(stream.end(), fixture.begin(), fixture.end());
  std::mt19937 rng(1);
  const DriverRun run = RunDriver(stream, {}, &rng, 60000);
  EXPECT_EQ(Types(run.seen), OracleTypes("m4d_intra_q31.m4v"));
}

}  // namespace
}  // namespace mpeg4dec_test
