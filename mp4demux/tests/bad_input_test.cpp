// Damaged and unusual input through the track parser, the frame list and
// the delivery: NAL lengths past their sample, short NAL length fields,
// zero durations, samples the file does not hold, broken configurations,
// and the seeded mutation loop over every fixture.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "mp4demux/boxes/mp4_four_cc.h"
#include "mp4demux/mp4_frame_kind.h"
#include "mp4demux/mp4_frame_list.h"
#include "mp4demux/mp4_start_codes.h"
#include "mp4demux/tests/demux_harness.h"
#include "mp4demux/tests/ffprobe_oracles.h"
#include "mp4demux/tests/mp4_mutations.h"
#include "tests/support/mp4_builder.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace mp4demux {
namespace {

using namespace testing;
using test_support::Box;
using test_support::Bytes;
using test_support::Cat;
using test_support::FullBox;
using test_support::U16;
using test_support::U32;

// ---- start codes -----------------------------------------------------------

struct StartCodeCase {
  const char* name;
  int32_t lengthSize;
  Bytes sample;
  bool ok;
  Bytes delivered;
};

class StartCodes : public ::testing::TestWithParam<StartCodeCase> {};

TEST_P(StartCodes, ReplaceEveryLengthFieldThatFitsTheSample) {
  const StartCodeCase& c = GetParam();
  Bytes out;
  if (c.lengthSize >= 3) {
    out = c.sample;
    EXPECT_EQ(RewriteStartCodesInPlace(out.data(), static_cast<uint32_t>(out.size()), c.lengthSize), c.ok);
  } else {
    EXPECT_EQ(CopyWithStartCodes(c.sample.data(), static_cast<uint32_t>(c.sample.size()), c.lengthSize, &out), c.ok);
  }
  if (c.ok) {
    EXPECT_EQ(out, c.delivered);
  }
}

const StartCodeCase kStartCodeCases[] = {
    {"FourBytes", 4, {0, 0, 0, 2, 0x65, 0xAA, 0, 0, 0, 1, 0x41}, true, {0, 0, 0, 1, 0x65, 0xAA, 0, 0, 0, 1, 0x41}},
    {"ThreeBytes", 3, {0, 0, 2, 0x65, 0xAA, 0, 0, 1, 0x41}, true, {0, 0, 1, 0x65, 0xAA, 0, 0, 1, 0x41}},
    // Two- and one-byte fields have no start code of their size: the
    // sample grows by the difference.
    {"TwoBytes", 2, {0, 2, 0x65, 0xAA, 0, 1, 0x41}, true, {0, 0, 0, 1, 0x65, 0xAA, 0, 0, 0, 1, 0x41}},
    {"OneByte", 1, {2, 0x65, 0xAA, 1, 0x41}, true, {0, 0, 0, 1, 0x65, 0xAA, 0, 0, 0, 1, 0x41}},
    // A unit running past the sample ends the rewriting; its bytes stay.
    {"LaterUnitPastTheEnd", 4, {0, 0, 0, 1, 0x65, 0, 0, 0, 9, 0x41}, true, {0, 0, 0, 1, 0x65, 0, 0, 0, 9, 0x41}},
    {"LaterUnitPastTheEndCopied", 2, {0, 1, 0x65, 0, 9, 0x41}, true, {0, 0, 0, 1, 0x65, 0, 9, 0x41}},
    {"FirstUnitPastTheEnd", 4, {0, 0, 0, 40, 0x65, 0xAA}, false, {}},
    {"FirstUnitPastTheEndCopied", 2, {0, 40, 0x65}, false, {}},
    {"ShorterThanItsLengthField", 4, {0, 0}, false, {}},
};
INSTANTIATE_TEST_SUITE_P(Demux, StartCodes, ::testing::ValuesIn(kStartCodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- frame kinds of hand-made samples --------------------------------------

struct KindCase {
  const char* name;
  uint32_t format;
  int32_t lengthSize;
  Bytes sample;
  int32_t kind;
  uint8_t rawType;
};

class FrameKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(FrameKinds, ComeFromTheFirstPictureHeader) {
  const KindCase& c = GetParam();
  const MP4FrameKindResult r = DetermineFrameKind(
      c.format, c.lengthSize, static_cast<uint32_t>(c.sample.size()), [&](uint32_t at, uint32_t n, uint8_t* out) {
        if (at > c.sample.size() || n > c.sample.size() - at) return false;
        std::copy_n(c.sample.begin() + at, n, out);
        return true;
      });
  EXPECT_EQ(r.kind, c.kind);
  EXPECT_EQ(r.rawType, c.rawType);
}

Bytes Sei(size_t size) {
  Bytes unit(size, 0x11);
  unit[0] = 0x06;
  return unit;
}
Bytes WithLength(const Bytes& unit, int size) {
  Bytes out;
  for (int i = size - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(unit.size() >> (8 * i)));
  out.insert(out.end(), unit.begin(), unit.end());
  return out;
}
// Slice NAL units: first_mb_in_slice 0 ('1'), then slice_type as ue(v).
const Bytes kSliceB = {0x01, 0xA0};  // slice_type 1: '010'
const Bytes kSliceI7 = {0x65, 0x88, 0x00};  // slice_type 7: '0001000'
const Bytes kSliceP5 = {0x41, 0x98};  // slice_type 5: '00110'

const KindCase kKindCases[] = {
    {"AvcSliceAfterLongSei", FourCC("h264"), 4, Cat({WithLength(Sei(600), 4), WithLength(kSliceB, 4)}), FrameKind_B, 1},
    {"AvcIntraSliceType7", FourCC("avc1"), 4, WithLength(kSliceI7, 4), FrameKind_I, 7},
    // The track's own length size: with 2-byte fields the units are found.
    {"AvcTwoByteLengths", FourCC("h264"), 2, Cat({WithLength(Sei(300), 2), WithLength(kSliceP5, 2)}), FrameKind_P, 5},
    {"AvcOneByteLengths", FourCC("h264"), 1, Cat({WithLength(Sei(30), 1), WithLength(kSliceI7, 1)}), FrameKind_I, 7},
    {"AvcUnitPastTheSample", FourCC("h264"), 4, Cat({U32(900), kSliceB}), FrameKind_Unknown, 0},
    {"AvcNoSlice", FourCC("h264"), 4, WithLength(Sei(20), 4), FrameKind_Unknown, 0},
    // Sequence, object and layer headers before the VOP: the video object
    // header is the first unit none of the skipped headers takes.
    {"Mpeg4HeadersFirst", FourCC("mp4v"), 4,
     {0, 0, 1, 0xB0, 0xF5, 0, 0, 1, 0xB5, 0x09, 0, 0, 1, 0x00, 0, 0, 1, 0x20, 0x08, 0, 0, 1, 0xB6, 0x50},
     FrameKind_I, 0},
    {"Mpeg4BVop", FourCC("mp4v"), 4, {0, 0, 1, 0xB6, 0x90, 0x00}, FrameKind_B, 2},
    {"Mpeg4UserDataThenPVop", FourCC("mp4v"), 4, {0, 0, 1, 0xB2, 'x', 'y', 0, 0, 1, 0xB6, 0x50, 0}, FrameKind_P, 1},
    {"Mpeg4SpriteVop", FourCC("mp4v"), 4, {0, 0, 1, 0xB6, 0xD0, 0}, FrameKind_Unknown, 3},
    {"Mpeg4NoStartCode", FourCC("mp4v"), 4, {1, 2, 3, 4, 5, 6}, FrameKind_Unknown, 0},
    {"H263Intra", FourCC("s263"), 4, {0x00, 0x00, 0x80, 0x02, 0x08, 0x00, 0x00, 0x00}, FrameKind_I, 0},
    {"H263Inter", FourCC("s263"), 4, {0x00, 0x00, 0x80, 0x02, 0x0A, 0x00, 0x00, 0x00}, FrameKind_P, 0},
    {"H263NoPicture", FourCC("s263"), 4, {0x12, 0x34, 0x56}, FrameKind_Unknown, 0},
    {"MotionJpeg2000", FourCC("mj2c"), 4, {0, 0, 0, 1}, FrameKind_Unknown, 0},
};
INSTANTIATE_TEST_SUITE_P(Demux, FrameKinds, ::testing::ValuesIn(kKindCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a real H.264 track repacked with other length fields ------------------

// The video samples of a fixture as NAL unit lists.
std::vector<std::vector<Bytes>> VideoSamplesOf(ParsedFile& file, int32_t trackID, std::vector<bool>* sync) {
  std::vector<std::vector<Bytes>> samples;
  for (const auto& [offset, r] : file.parser.GetSamplesTable().GetSamples()) {
    if (r->trackID != trackID) continue;
    std::vector<Bytes> units;
    for (uint64_t at = offset; at + 4 <= offset + r->size;) {
      const uint32_t n = uint32_t{file.bytes[at]} << 24 | uint32_t{file.bytes[at + 1]} << 16 |
                         uint32_t{file.bytes[at + 2]} << 8 | file.bytes[at + 3];
      units.emplace_back(file.bytes.begin() + static_cast<ptrdiff_t>(at + 4),
                         file.bytes.begin() + static_cast<ptrdiff_t>(at + 4 + n));
      at += 4 + n;
    }
    samples.push_back(units);
    sync->push_back(file.parser.IsSyncSample(trackID, static_cast<uint64_t>(r->number)));
  }
  return samples;
}

// Samples of `delta` ticks of 1/12800 s each, `count` of them in a row.
struct SttsRun {
  uint32_t count;
  uint32_t delta;
};

// A file with one H.264 track: the fixture's pictures with `lengthSize`-byte
// length fields, timed by `runs` ('stts'; by default 512 ticks each).
Bytes RepackedAvc(const std::string& fixture, int lengthSize, std::vector<SttsRun> runs = {}) {
  auto original = ParseFixture(fixture);
  std::vector<bool> sync;
  const std::vector<std::vector<Bytes>> samples = VideoSamplesOf(*original, 1, &sync);
  const OracleStream stream = Streams(fixture)[0];
  Bytes avcC = FromHex(stream.extradata);
  avcC[4] = static_cast<uint8_t>(0xFC | (lengthSize - 1));

  Bytes mdatPayload, sizes, syncs;
  uint32_t syncCount = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    Bytes sample;
    for (const Bytes& unit : samples[i]) {
      const Bytes packed = WithLength(unit, lengthSize);
      sample.insert(sample.end(), packed.begin(), packed.end());
    }
    sizes = Cat({sizes, U32(static_cast<uint32_t>(sample.size()))});
    mdatPayload.insert(mdatPayload.end(), sample.begin(), sample.end());
    if (sync[i]) {
      syncs = Cat({syncs, U32(static_cast<uint32_t>(i + 1))});
      ++syncCount;
    }
  }
  const auto count = static_cast<uint32_t>(samples.size());
  if (runs.empty()) runs = {{count, 512}};
  Bytes stts = U32(static_cast<uint32_t>(runs.size()));
  uint32_t duration = 0;
  for (const SttsRun& run : runs) {
    stts = Cat({stts, U32(run.count), U32(run.delta)});
    duration += run.count * run.delta;
  }
  const Bytes ftyp = Box("ftyp", Cat({{'i', 's', 'o', 'm'}, U32(512), {'i', 's', 'o', 'm'}}));
  auto moovWithOffset = [&](uint32_t dataOffset) {
    Bytes entry = Cat({Bytes(6, 0), U16(1), Bytes(16, 0), U16(static_cast<uint32_t>(stream.width)),
                       U16(static_cast<uint32_t>(stream.height)), U32(0x00480000), U32(0x00480000), U32(0), U16(1),
                       Bytes(32, 0), U16(24), U16(0xFFFF), Box("avcC", avcC)});
    const Bytes stbl = Box("stbl", Cat({FullBox("stsd", 0, 0, Cat({U32(1), Box("avc1", entry)})),
                                        FullBox("stts", 0, 0, stts),
                                        FullBox("stss", 0, 0, Cat({U32(syncCount), syncs})),
                                        FullBox("stsc", 0, 0, Cat({U32(1), U32(1), U32(count), U32(1)})),
                                        FullBox("stsz", 0, 0, Cat({U32(0), U32(count), sizes})),
                                        FullBox("stco", 0, 0, Cat({U32(1), U32(dataOffset)}))}));
    const Bytes mdhd = FullBox("mdhd", 0, 0, Cat({U32(0), U32(0), U32(12800), U32(duration), U16(0x55C4), U16(0)}));
    const Bytes hdlr = FullBox("hdlr", 0, 0, Cat({U32(0), {'v', 'i', 'd', 'e'}, Bytes(12, 0), Bytes(1, 0)}));
    const Bytes tkhd = FullBox("tkhd", 0, 7, Cat({U32(0), U32(0), U32(1), U32(0), U32(0), Bytes(52, 0),
                                                  U32(static_cast<uint32_t>(stream.width) << 16),
                                                  U32(static_cast<uint32_t>(stream.height) << 16)}));
    const Bytes trak = Box("trak", Cat({tkhd, Box("mdia", Cat({mdhd, hdlr, Box("minf", Cat({FullBox("vmhd", 0, 1, Bytes(8, 0)), stbl}))}))}));
    return Box("moov", Cat({FullBox("mvhd", 0, 0, Bytes(96, 0)), trak}));
  };
  const size_t moovSize = moovWithOffset(0).size();
  const auto dataOffset = static_cast<uint32_t>(ftyp.size() + moovSize + 8);
  return Cat({ftyp, moovWithOffset(dataOffset), Box("mdat", mdatPayload)});
}

// Two-byte length fields: the kinds are those of the original file, and
// the delivered units are FFmpeg's, behind real start codes.
TEST(ShortLengthFields, GiveTheOriginalKindsAndRealStartCodes) {
  auto original = ParseFixture("h264_sar43.mp4");
  ASSERT_EQ(original->result, S_OK);
  auto repacked = Parse(RepackedAvc("h264_sar43.mp4", 2));
  ASSERT_EQ(repacked->result, S_OK);
  ASSERT_EQ(repacked->parser.GetOutputTracks().at(0).nalLengthSize, 2);

  std::vector<int32_t> kinds, originalKinds;
  for (const auto& [offset, r] : repacked->parser.GetSamplesTable().GetSamples()) kinds.push_back(r->frameKind);
  for (const auto& [offset, r] : original->parser.GetSamplesTable().GetSamples())
    if (r->trackID == 1) originalKinds.push_back(r->frameKind);
  EXPECT_EQ(kinds, originalKinds);

  Delivery delivery(*repacked);
  FeedInBuffersOf(delivery, 777);
  Delivery reference(*original);
  FeedInBuffersOf(reference, 777);
  const std::vector<DeliveredSample> ours = delivery.Video()->samples;
  const std::vector<DeliveredSample> theirs = reference.Video()->samples;
  ASSERT_EQ(ours.size(), theirs.size());
  EXPECT_EQ(kinds.size(), 25u);
  for (size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ours[i].bytes, theirs[i].bytes) << i;  // 4-byte lengths go out as 4-byte start codes too
    EXPECT_EQ(ours[i].start, theirs[i].start) << i;
    EXPECT_EQ(ours[i].how == MP4Delivery::Header, theirs[i].how == MP4Delivery::Header) << i;
  }
}

// A first NAL length past the sample's end fails that sample alone: every
// other sample keeps its own time stamp, and sync samples keep their
// configuration, however many samples failed before them.
TEST(NalLengthPastTheSample, FailsThatSampleAndMovesNothingElse) {
  auto clean = ParseFixture("h264_aac.mp4");
  ASSERT_EQ(clean->result, S_OK);
  Delivery expected(*clean);
  FeedInBuffersOf(expected, 4096);

  Bytes damaged = clean->bytes;
  std::vector<uint64_t> broken;
  for (const auto& [offset, r] : clean->parser.GetSamplesTable().GetSamples())
    if (r->trackID == 1 && (r->number == 5 || r->number == 12)) {
      broken.push_back(offset);
      for (int i = 0; i < 4; ++i) damaged[offset + i] = 0x7F;
    }
  ASSERT_EQ(broken.size(), 2u);
  auto file = Parse(damaged);
  ASSERT_EQ(file->result, S_OK);
  Delivery delivery(*file);
  FeedInBuffersOf(delivery, 4096);

  std::vector<DeliveredSample> want;
  int32_t number = 0;
  for (const DeliveredSample& s : expected.Video()->samples) {
    if (s.how != MP4Delivery::Header) ++number;
    // The configuration before a failed sync sample is already sent.
    if ((number == 5 || number == 12) && s.how != MP4Delivery::Header) continue;
    want.push_back(s);
  }
  const std::vector<DeliveredSample>& got = delivery.Video()->samples;
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].start, want[i].start) << i;
    EXPECT_EQ(got[i].how, want[i].how) << i;
    EXPECT_EQ(got[i].bytes, want[i].bytes) << i;
  }
  EXPECT_EQ(delivery.Audio()->Stream(), expected.Audio()->Stream());
}

// Zero durations: a sample that lasts nothing only shares its decoding
// time with the next. Every sample is delivered at its own decoding time
// and listed, the last one too; with nothing lasting at all, the media
// type's rates come out 0 instead of a division by zero.
struct ZeroDurationCase {
  const char* name;
  std::vector<SttsRun> runs;  // the 25 pictures of h264_sar43.mp4
};

class ZeroDurations : public ::testing::TestWithParam<ZeroDurationCase> {};

TEST_P(ZeroDurations, DeliverAndListEverySampleAtItsDecodingTime) {
  auto file = Parse(RepackedAvc("h264_sar43.mp4", 4, GetParam().runs));
  ASSERT_EQ(file->result, S_OK);
  std::vector<REFERENCE_TIME> times;
  uint64_t ticks = 0;
  for (const SttsRun& run : GetParam().runs)
    for (uint32_t i = 0; i < run.count; ++i, ticks += run.delta)
      times.push_back(REFERENCE_TIME(ticks * 10'000'000 / 12800));
  ASSERT_EQ(times.size(), 25u);
  Delivery delivery(*file);
  FeedInBuffersOf(delivery, 4096);
  const std::vector<DeliveredSample> frames = delivery.Video()->Frames();
  ASSERT_EQ(frames.size(), times.size());
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].start, times[i]) << i;
  CMP4FrameList list(file->parser.GetSamplesTable());
  uint64_t count = 0;
  EXPECT_EQ(list.BuildFrameList(&count), S_OK);
  EXPECT_EQ(count, times.size());
  if (ticks == 0) {
    const auto* v = reinterpret_cast<const MPEG2VIDEOINFO*>(file->parser.GetOutputTracks().at(0).mediaType.pbFormat);
    EXPECT_EQ(v->hdr.dwBitRate, 0u);
    EXPECT_EQ(v->hdr.AvgTimePerFrame, 0);
    EXPECT_EQ(file->parser.GetDuration(), 0);
  }
}

const ZeroDurationCase kZeroDurations[] = {
    {"Everywhere", {{25, 0}}},
    {"InTheMiddleAndAtTheEnd", {{9, 512}, {1, 0}, {1, 1024}, {13, 512}, {1, 0}}},
};
INSTANTIATE_TEST_SUITE_P(Demux, ZeroDurations, ::testing::ValuesIn(kZeroDurations),
                         [](const auto& info) { return std::string(info.param.name); });

// Samples the file does not hold: 64 MiB claimed for one sample of a small
// file. Nothing is read or allocated for it; the samples after it come.
TEST(SampleLargerThanTheFile, IsPassedOverWithoutReadingOrAllocating) {
  Bytes bytes = test_support::ReadTestData("mp4demux/mpeg4_mp2.mp4");
  const test_support::FoundBox stsz = test_support::FindBox(bytes, {"moov", "trak", "mdia", "minf", "stbl", "stsz"});
  ASSERT_GT(stsz.size, 0u);
  const uint64_t third = stsz.offset + 20 + 2 * 4;  // the third sample's size
  const uint32_t huge = 64u << 20;
  for (int i = 0; i < 4; ++i) bytes[third + i] = static_cast<uint8_t>(huge >> (24 - 8 * i));
  auto file = Parse(bytes);
  ASSERT_EQ(file->result, S_OK);
  const auto found = file->parser.GetSamplesTable().FindSampleByNumber(1, 3);
  ASSERT_NE(found, file->parser.GetSamplesTable().End());
  EXPECT_EQ(found->second->frameKind, FrameKind_Unknown);
  Delivery delivery(*file);
  FeedInBuffersOf(delivery, 65536);
  const size_t samples = static_cast<size_t>(file->parser.GetSamplesTable().GetTrackSampleCount(1));
  EXPECT_EQ(delivery.Video()->Frames().size(), samples - 1);
}

// A configuration that does not parse (an 'avcC' promising more parameter
// sets than it holds): the video track gets no pin, the sound track keeps
// its and is delivered whole.
TEST(BrokenConfiguration, CostsItsTrackAlone) {
  Bytes bytes = test_support::ReadTestData("mp4demux/h264_aac.mp4");
  const Bytes type = {'a', 'v', 'c', 'C'};
  const auto at = std::search(bytes.begin(), bytes.end(), type.begin(), type.end());
  ASSERT_NE(at, bytes.end());
  at[4 + 5] = 0xE9;  // nine sequence parameter sets
  auto file = Parse(bytes);
  ASSERT_EQ(file->result, S_OK);
  ASSERT_EQ(file->parser.GetOutputTracks().size(), 1u);
  EXPECT_FALSE(file->parser.GetOutputTracks()[0].video);
  Delivery delivery(*file);
  FeedInBuffersOf(delivery, 4096);
  EXPECT_EQ(delivery.Audio()->Frames().size(), static_cast<size_t>(file->parser.GetSamplesTable().GetTrackSampleCount(2)));
}

// ---- the mutation loop -----------------------------------------------------

class DamagedFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(DamagedFiles, ParseListAndDeliverWithoutFault) {
  const Bytes file = test_support::ReadTestData(std::string("mp4demux/") + GetParam());
  std::vector<uint64_t> headers;
  FindHeaders(file, 0, file.size(), 0, headers);
  ASSERT_FALSE(headers.empty());
  const uint64_t seed = test_support::Seed();
  const int iterations = test_support::Iterations(1000);
  int parsed = 0;
  for (int i = 0; i < iterations; ++i) {
    if (test_support::MutantIndex() >= 0 && i != test_support::MutantIndex()) continue;
    std::mt19937_64 rng(seed * 1000003 + static_cast<uint64_t>(i));
    SCOPED_TRACE("--seed=" + std::to_string(seed) + " --mutant=" + std::to_string(i));
    auto mutant = Parse(Mutate(file, headers, rng));
    if (mutant->result != S_OK) continue;
    ++parsed;
    mutant->params.adts = 1;
    CMP4FrameList list(mutant->parser.GetSamplesTable());
    uint64_t count = 0;
    ASSERT_EQ(list.BuildFrameList(&count), S_OK);
    MP4FrameInfo info{};
    for (uint64_t n = 0; n < count; ++n) ASSERT_EQ(list.GetFrameInfo(static_cast<int64_t>(n), &info), S_OK);
    Delivery delivery(*mutant);
    std::mt19937 splits(static_cast<uint32_t>(i));
    Feed(delivery, [&] { return 1 + static_cast<uint32_t>(splits() % 9000); });
    for (const auto& output : delivery.outputs)
      for (const DeliveredSample& s : output->samples) ASSERT_LE(s.bytes.size(), mutant->bytes.size() * 2 + 16);
  }
  EXPECT_GT(parsed, 0);
}

const char* const kMutated[] = {"h264_aac.mp4", "mpeg4_mp2.mp4", "h263_aac.3gp", "version1.mp4",
                                "hint.mp4",     "psp.mp4",       "mpeg4_aac.mov", "two_video.mp4"};
INSTANTIATE_TEST_SUITE_P(Demux, DamagedFiles, ::testing::ValuesIn(kMutated),
                         [](const auto& info) { return test_support::FixtureTestName(info.param); });

}  // namespace
}  // namespace mp4demux
