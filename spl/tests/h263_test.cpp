// H.263 picture headers: FFmpeg's h263 and h263p streams against its own
// view of them, headers built bit by bit for the PLUSPTYPE codes and fields
// the encoder never writes, the frame duration, the probe and the mutation
// loop.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "spl/h263/h263_parser.h"
#include "spl/h263/h263_parser_consumer.h"
#include "spl/h263/h263_stream.h"
#include "spl/h263/h263_stream_descriptor.h"
#include "spl/parser_processor.h"
#include "spl/parser_processor_in_place.h"
#include "spl/tests/h263_builder.h"
#include "spl/tests/header_recorder.h"
#include "spl/tests/mutation.h"
#include "spl/tests/mutation_runs.h"
#include "spl/tests/ves_builder.h"  // Concat
#include "spl/tests/ves_run.h"      // Sizes
#include "tests/support/bit_writer.h"
#include "spl/tests/oracle_csv.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace {

using namespace SPL_H263;
using namespace spl_test;

using H263Processor = SPL::ParserProcessor<H263Parser, H263ParserConsumer, H263Stream>;
using H263InPlace = SPL::ParserProcessorInPlace<H263Parser, H263ParserConsumer, H263Stream>;
using H263Recorder = HeaderRecorder<H263HdrPicture>;

// Reduces each announced picture to one line of text, so that two runs can be compared as lists
// and a mismatch prints readably. std::get throws if an event carries another kind of header.
std::vector<std::string> Lines(const H263Recorder& heard) {
  std::vector<std::string> lines;
  for (const auto& e : heard.events) {
    const auto& h = std::get<H263HdrPicture>(e.header);
    lines.push_back(std::to_string(e.offset) + " tr " + std::to_string(h.temporal_reference) + " type " +
                    std::to_string(h.picture_type) + " q " + std::to_string(h.pquant));
  }
  return lines;
}

// ---- FFmpeg's streams ----

struct Fixture {
  const char* file;
  uint8_t sourceFormat;
  int64_t frameDuration;
};

class H263Fixture : public testing::TestWithParam<Fixture> {
 protected:
  // Parses the whole file once for each test; the tests then only look at what was recorded.
  void SetUp() override {
    bytes_ = test_support::ReadTestData(GetParam().file);
    // A fatal failure here also skips the test body, so an empty file cannot pass by comparing
    // nothing.
    ASSERT_FALSE(bytes_.empty());
    heard_ = RunWhole<H263Processor, H263Recorder>(bytes_);
  }
  std::vector<uint8_t> bytes_;
  H263Recorder heard_;
};

TEST_P(H263Fixture, PicturesStartWhereFFmpegsPacketsStartWithItsTypes) {
  const auto packets = test_support::ReadCsv(std::string(GetParam().file) + ".packets.csv");
  const auto frames = test_support::ReadCsv(std::string(GetParam().file) + ".frames.csv");
  std::vector<std::string> offsets, types;
  for (int64_t offset : heard_.Offsets<H263HdrPicture>()) offsets.push_back(std::to_string(offset));
  for (const auto& h : heard_.All<H263HdrPicture>()) types.push_back(h.picture_type == Picture_I ? "I" : "P");
  EXPECT_EQ(offsets, Column(packets, "pos"));
  EXPECT_EQ(types, Column(frames, "pict_type"));
}

TEST_P(H263Fixture, HeadersCarryTheFormatClockAndQuantiser) {
  // Lets the first picture pass the step check: a reference of 0 gives (0 + 1 + 256) % 256 = 1.
  // Adding 256 also covers the wrap of the 8-bit counter, where 255 followed by 0 is a step of 1
  // again.
  int32_t tr = -1;
  for (const auto& h : heard_.All<H263HdrPicture>()) {
    EXPECT_EQ(h.source_format, GetParam().sourceFormat);
    // 25 pictures/s counted in a 30000/1001 Hz clock skip a tick now and
    // then; the 25 Hz custom clock counts every picture.
    const int32_t step = (h.temporal_reference - tr + 256) % 256;
    // A step of 0 would mean that the same picture was announced twice or that the reference was
    // misread.
    EXPECT_GE(step, 1);
    // The standard clock ticks about 1.2 times per picture at 25 pictures/s, hence one or two
    // ticks.
    EXPECT_LE(step, h.custom_pcf ? 1 : 2);
    tr = h.temporal_reference;
    EXPECT_EQ(h.pquant_present, 1);
    EXPECT_GE(h.pquant, 1);
    EXPECT_EQ(h.GetFrameDuration(), GetParam().frameDuration);
    // The checks below concern fields that only a PLUSPTYPE header has, so the baseline stream
    // stops here.
    if (h.source_format != Format_Extended) continue;
    // -umv 1 -aiv 1 -obmc 1 -flags +aic, CIF, a 25 Hz custom clock.
    EXPECT_EQ(h.ufep, 1);
    EXPECT_EQ(h.extended_source_format, Format_CIF);
    EXPECT_EQ(h.custom_pcf, 1);
    EXPECT_EQ(h.clock_conversion_code, 0);
    // 1,800,000 / (1000 × 72) = 25 Hz, with conversion code 0 standing for the factor 1000.
    EXPECT_EQ(h.clock_divisor, 72);
    EXPECT_EQ(h.umv_mode, 1);
    EXPECT_EQ(h.ap_mode, 1);
    EXPECT_EQ(h.advanced_intra_coding, 1);
    EXPECT_EQ(h.alternative_inter_vlc, 1);
    EXPECT_EQ(h.modified_quantization, 1);
    EXPECT_EQ(h.deblocking_filter + h.slice_structured + h.reference_picture_selection, 0);
  }
}

// The same pictures at the same offsets in small reads and as container payload.
TEST_P(H263Fixture, EveryReadingPathAnnouncesTheSamePictures) {
  const uint64_t seed = test_support::Seed();
  std::mt19937 rng(static_cast<uint32_t>(seed));
  // Prints the seed with a failure, so that the same read sizes can be run again.
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  const auto expected = Lines(heard_);
  // Reads this small cut pictures and headers at arbitrary places. The unconsumed part is offered
  // again with the next read, so the result must not depend on the cuts.
  EXPECT_EQ(Lines(RunWhole<H263Processor, H263Recorder>(bytes_, {.nextChunk = [&rng] { return 1 + rng() % 3000; }})),
            expected);
  // The in-place processor sees each byte once, so it has to carry a header that spans two pieces
  // by itself. At 1 to 50 bytes a piece, as in the next run, even a start code can be split.
  EXPECT_EQ(Lines(RunInPieces<H263InPlace, H263Recorder>(bytes_, Sizes({184}))), expected);
  EXPECT_EQ(Lines(RunInPieces<H263InPlace, H263Recorder>(bytes_, [&rng] { return 1 + rng() % 50; })), expected);
}

TEST_P(H263Fixture, ProbeDetectsFromTheFirstPicture) {
  H263StreamDescriptor probe;
  ASSERT_TRUE(probe.Detect(bytes_.data(), static_cast<uint32_t>(bytes_.size())));
  // The resume position is the start of the run that was detected, not the place where the probe
  // stopped reading, so parsing from there does not lose the first pictures.
  EXPECT_EQ(probe.GetResumePos(), bytes_.data());
  EXPECT_EQ(probe.GetPicture().picture_type, Picture_I);
  EXPECT_EQ(probe.GetPicture().source_format, GetParam().sourceFormat);
  // A copied descriptor has to keep the result.
  EXPECT_TRUE(H263StreamDescriptor(probe).IsDetected());
}

// Durations are in units of 100 ns, so 400,000 is 25 pictures/s. The name depends on the index
// alone: a third fixture would be called PlusPtype again, and GoogleTest rejects duplicate names.
INSTANTIATE_TEST_SUITE_P(Fixtures, H263Fixture,
                         testing::Values(Fixture{"es_h263.263", Format_CIF, kDefaultFrameDuration},
                                         Fixture{"es_h263p.263", Format_Extended, 400'000}),
                         [](const auto& info) { return info.index == 0 ? "Baseline" : "PlusPtype"; });

// ---- Headers built bit by bit ----

struct HeaderCase {
  const char* name;
  H263PictureFields fields;
  bool valid;
  int32_t pictureType = 0;
  int32_t pquant = -1;  // -1: not read
  // Optional; without it only the checks common to the valid cases run.
  std::function<void(const H263HdrPicture&)> check = nullptr;
};

class H263Headers : public testing::TestWithParam<HeaderCase> {};

TEST_P(H263Headers, ParseAsTheirCodesSay) {
  const HeaderCase& c = GetParam();
  const auto bytes = H263PictureBytes(c.fields);
  H263HdrPicture h;
  // A case starts from defaults that parse and changes only the fields it is about, so the result
  // can be traced to those.
  ASSERT_EQ(h.Parse(bytes.data(), static_cast<uint32_t>(bytes.size())), c.valid);
  EXPECT_EQ(h.IsValid(), c.valid);
  // The builder puts twelve bytes behind the header, so a refusal here must come from a code and
  // not from running out of data.
  EXPECT_FALSE(h.IsTruncated());
  if (!c.valid) return;
  EXPECT_EQ(h.temporal_reference, int32_t(c.fields.tr));
  EXPECT_EQ(h.picture_type, c.pictureType);
  // An unread quantiser has to be reported as absent, so that a caller does not take a leftover
  // value for a real one.
  EXPECT_EQ(h.pquant_present, c.pquant >= 0 ? 1 : 0);
  if (c.pquant >= 0) {
    EXPECT_EQ(h.pquant, c.pquant);
  }
  if (c.check) c.check(h);
}

// A valid PLUSPTYPE header by default: OPPTYPE is present and the picture is a P picture. The
// cases below change single fields of it.
H263PictureFields Plus() {
  H263PictureFields f;
  f.format = Format_Extended;
  return f;
}

INSTANTIATE_TEST_SUITE_P(
    Built, H263Headers,
    testing::Values(
        HeaderCase{"QcifInterPicture",
                   [] {
                     H263PictureFields f;
                     f.split = f.freeze = 1;
                     f.ap = f.pb = 1;
                     // Without cpm the builder would not write psbi at all.
                     f.cpm = 1;
                     f.psbi = 2;
                     return f;
                   }(),
                   true, Picture_P, 9,
                   [](const H263HdrPicture& h) {
                     EXPECT_EQ(h.source_format, Format_QCIF);
                     EXPECT_EQ(h.split_screen_indicator, 1);
                     EXPECT_EQ(h.document_camera_indicator, 0);
                     EXPECT_EQ(h.full_picture_freeze_release, 1);
                     EXPECT_EQ(h.picture_coding_type, 1);
                     EXPECT_EQ(h.advanced_prediction, 1);
                     EXPECT_EQ(h.pb_frames, 1);
                     EXPECT_EQ(h.cpm, 1);
                     EXPECT_EQ(h.psbi, 2);
                   }},
        HeaderCase{"IntraSubQcif",
                   [] {
                     H263PictureFields f;
                     f.format = Format_SubQCIF;
                     f.inter = 0;
                     f.pquant = 31;
                     return f;
                   }(),
                   true, Picture_I, 31},
        HeaderCase{"ThirdByteOf0x83IsAStartCode",
                   [] {
                     H263PictureFields f;
                     // The bits 100000 followed by 11 make 0x83, the largest third byte a start
                     // code can have.
                     f.tr = 0xFF;  // the top two bits of TR go into byte 2
                     return f;
                   }(),
                   true, Picture_P, 9},
        HeaderCase{"ThirdByteOf0x84IsNot",
                   [] {
                     H263PictureFields f;
                     // The last start code bit is now 1: 100001 followed by the 00 from tr = 17
                     // makes 0x84.
                     f.psc = 0x21;
                     return f;
                   }(),
                   false},
        HeaderCase{"PtypeMarkerBitZero",
                   [] {
                     H263PictureFields f;
                     f.marker = 0;
                     return f;
                   }(),
                   false},
        HeaderCase{"PtypeSecondBitOne",
                   [] {
                     H263PictureFields f;
                     f.zero = 1;
                     return f;
                   }(),
                   false},
        HeaderCase{"SourceFormatZero",
                   [] {
                     H263PictureFields f;
                     f.format = 0;
                     return f;
                   }(),
                   false},
        HeaderCase{"SourceFormatSixWithoutPlusptype",
                   [] {
                     H263PictureFields f;
                     // Only Format_Extended makes the builder write PLUSPTYPE, so ordinary PTYPE
                     // fields follow this code and the parser has to refuse the code itself.
                     f.format = Format_Custom;
                     return f;
                   }(),
                   false},
        HeaderCase{"UfepZeroHasMpptypeRightAfterIt",
                   [] {
                     H263PictureFields f = Plus();
                     // Leaves out OPPTYPE and, in the builder, everything after psbi. The header
                     // therefore holds no quantiser and no clock, and the duration falls back to
                     // the default.
                     f.ufep = 0;
                     f.pictureCode = 2;
                     f.rru = 1;
                     f.cpm = 1;
                     f.psbi = 3;
                     return f;
                   }(),
                   true, Picture_ImprovedPB, -1,
                   [](const H263HdrPicture& h) {
                     EXPECT_EQ(h.ufep, 0);
                     EXPECT_EQ(h.reduced_resolution_update, 1);
                     EXPECT_EQ(h.rounding_type, 1);
                     EXPECT_EQ(h.psbi, 3);
                     EXPECT_EQ(h.GetFrameDuration(), kDefaultFrameDuration);
                   }},
        HeaderCase{"OpptypeNotEndingIn1000",
                   [] {
                     H263PictureFields f = Plus();
                     // 1001 instead of 1000: one wrong bit in the fixed tail is enough to refuse
                     // the header.
                     f.opptypeTail = 0x9;
                     return f;
                   }(),
                   false},
        HeaderCase{"MpptypeNotEndingIn001",
                   [] {
                     H263PictureFields f = Plus();
                     // 011 instead of 001.
                     f.mpptypeTail = 0x3;
                     return f;
                   }(),
                   false},
        HeaderCase{"MpptypeCode3IsAB",
                   [] {
                     H263PictureFields f = Plus();
                     // The header counts as valid although the quantiser stays unread for this
                     // type. The builder does write one, so pquant -1 checks that the parser
                     // leaves it alone.
                     f.pictureCode = 3;
                     return f;
                   }(),
                   true, Picture_B, -1},
        HeaderCase{"MpptypeCode6IsOtherAndParses",
                   [] {
                     H263PictureFields f = Plus();
                     // An unlisted type is no reason to refuse the picture; it is announced as
                     // Picture_Other, again without a quantiser.
                     f.pictureCode = 6;
                     return f;
                   }(),
                   true, Picture_Other, -1},
        HeaderCase{"CustomFormatAndClockBeforeTheQuantiser",
                   [] {
                     H263PictureFields f = Plus();
                     f.pictureCode = 0;
                     f.extendedFormat = Format_Custom;
                     // The value 15 adds the two explicit aspect ratio bytes; any other value
                     // would leave them out.
                     f.par = 15;
                     f.eparWidth = 64;
                     f.eparHeight = 45;
                     f.customPcf = 1;
                     f.conversion = 1;
                     f.divisor = 75;
                     f.etr = 3;
                     f.umvMode = 1;
                     f.uui = 1;  // '01'
                     f.ss = 1;
                     f.sss = 2;
                     // The quantiser comes after the optional fields, so reading any of those with
                     // a wrong length would shift this value. Together with the individual checks
                     // below it confirms their order and sizes.
                     f.pquant = 17;
                     return f;
                   }(),
                   true, Picture_I, 17,
                   [](const H263HdrPicture& h) {
                     EXPECT_EQ(h.pixel_aspect_ratio_code, 15);
                     EXPECT_EQ(h.picture_width_indication, 43);
                     EXPECT_EQ(h.picture_height_indication, 36);
                     EXPECT_EQ(h.epar_width, 64);
                     EXPECT_EQ(h.epar_height, 45);
                     EXPECT_EQ(h.clock_conversion_code, 1);
                     EXPECT_EQ(h.clock_divisor, 75);
                     EXPECT_EQ(h.etr, 3);
                     EXPECT_EQ(h.sss, 2);
                     // 10,000,000 × 1001 × 75 / 1,800,000 = 417,083.3, with the fraction dropped.
                     EXPECT_EQ(h.GetFrameDuration(), 417'083);  // 24000/1001 Hz
                   }},
        HeaderCase{"CustomFormatWithoutItsMarkerBit",
                   [] {
                     H263PictureFields f = Plus();
                     f.extendedFormat = Format_Custom;
                     f.cpfmtMarker = 0;
                     return f;
                   }(),
                   false},
        HeaderCase{"ClockDivisorZero",
                   [] {
                     H263PictureFields f = Plus();
                     f.customPcf = 1;
                     // A divisor of 0 would give a duration of 0, so the header is refused.
                     f.divisor = 0;
                     return f;
                   }(),
                   false},
        HeaderCase{"ReferencePictureSelectionLeavesTheQuantiserUnread",
                   [] {
                     H263PictureFields f = Plus();
                     // The quantiser is not read in this mode, but the header remains valid and
                     // keeps its P type.
                     f.rps = 1;
                     return f;
                   }(),
                   true, Picture_P, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(H263Headers, CutHeaderIsTruncated) {
  H263PictureFields f = Plus();
  f.customPcf = 1;
  const auto bytes = H263PictureBytes(f);
  H263HdrPicture h;
  // 8 bytes are 64 bits, and MPPTYPE takes bits 59 to 67 of this header, so the cut falls inside
  // it. The parser must report missing data rather than a bad code, because more bytes could still
  // complete the header.
  EXPECT_FALSE(h.Parse(bytes.data(), 8));
  EXPECT_TRUE(h.IsTruncated());
  // Shorter than the 22-bit start code.
  EXPECT_FALSE(h.Parse(bytes.data(), 2));
  EXPECT_FALSE(h.Parse(nullptr, 0));
}

struct ClockCase {
  uint32_t conversion, divisor;
  int64_t duration;
};

class H263FrameDuration : public testing::TestWithParam<ClockCase> {};

// 10^7 × (1000 or 1001) × divisor / 1,800,000 without losing the 1001.
TEST_P(H263FrameDuration, ComesFromTheCustomPictureClock) {
  H263PictureFields f = Plus();
  f.customPcf = 1;
  f.conversion = GetParam().conversion;
  f.divisor = GetParam().divisor;
  const auto bytes = H263PictureBytes(f);
  H263HdrPicture h;
  ASSERT_TRUE(h.Parse(bytes.data(), static_cast<uint32_t>(bytes.size())));
  // This duration needs the clock fields from the parsed header, so a wrong position of either
  // field shows up here too.
  EXPECT_EQ(h.GetFrameDuration(), GetParam().duration);
}

// The fraction is cut, not rounded: 333,666.7 becomes 333,666 and 416,666.7 becomes 416,666. The
// largest divisor, 127, gives a product of about 1.27 × 10^12 before the division, which no longer
// fits into 32 bits.
INSTANTIATE_TEST_SUITE_P(Table, H263FrameDuration,
                         testing::Values(ClockCase{0, 60, 333'333}, ClockCase{1, 60, 333'666}, ClockCase{0, 72, 400'000},
                                         ClockCase{1, 72, 400'400}, ClockCase{0, 75, 416'666},
                                         ClockCase{1, 75, 417'083}, ClockCase{0, 1, 5'555},
                                         ClockCase{1, 127, 706'261}));

// ---- Probe ----

std::vector<uint8_t> Pictures(const std::vector<H263PictureFields>& fields) {
  std::vector<std::vector<uint8_t>> parts;
  // A default entry, written {}, is a valid P picture in QCIF.
  for (const auto& f : fields) parts.push_back(H263PictureBytes(f));
  return Concat(parts);
}

// Format 0 gives a header that does not parse; 3 and 4 give valid ones that differ from the
// default only in the format.
H263PictureFields WithFormat(uint32_t format) {
  H263PictureFields f;
  f.format = format;
  return f;
}

struct ProbeCase {
  const char* name;
  std::vector<uint8_t> data;
  bool detected;
};

class H263Probe : public testing::TestWithParam<ProbeCase> {};

TEST_P(H263Probe, NeedsThreePicturesOfOneFormatInARow) {
  H263StreamDescriptor probe;
  // Detect's return value and the stored state must agree, since a caller may ask either.
  EXPECT_EQ(probe.Detect(GetParam().data.data(), static_cast<uint32_t>(GetParam().data.size())), GetParam().detected);
  EXPECT_EQ(probe.IsDetected(), GetParam().detected);
}

// The count starts again at a change or a broken header: two pictures, a break and two more hold
// four good ones, but no run of three. ExtendedFormatChange has the same PTYPE format in its three
// pictures, so the probe has to compare the extended format as well. The MPEG files show that
// other video start codes are not taken for H.263.
INSTANTIATE_TEST_SUITE_P(
    Cases, H263Probe,
    testing::Values(
        ProbeCase{"ThreePictures", Pictures({{}, {}, {}}), true},
        ProbeCase{"TwoPictures", Pictures({{}, {}}), false},
        ProbeCase{"FormatChangeStartsAgain", Pictures({{}, {}, WithFormat(3), {}}), false},
        ProbeCase{"ThreeAfterAFormatChange", Pictures({WithFormat(3), {}, {}, {}}), true},
        ProbeCase{"BrokenHeaderStartsAgain", Pictures({{}, {}, WithFormat(0), {}, {}}), false},
        ProbeCase{"PlusptypePictures", Pictures({Plus(), Plus(), Plus()}), true},
        ProbeCase{"ExtendedFormatChange",
                  [] {
                    H263PictureFields fourCif = Plus();
                    fourCif.extendedFormat = Format_4CIF;
                    return Pictures({Plus(), Plus(), fourCif});
                  }(),
                  false},
        ProbeCase{"MpegVideo", test_support::ReadTestData("ves_mpeg2.m2v"), false},
        ProbeCase{"MpegFourVisual", test_support::ReadTestData("es_mpeg4.m4v"), false},
        ProbeCase{"NoData", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(H263Probe, KeepsARunTheDataCuts) {
  // The 300 filler bytes hold no start code, so the run begins right behind them.
  const auto data = Concat({std::vector<uint8_t>(300, 0x55), Pictures({{}, {}})});
  H263StreamDescriptor probe;
  EXPECT_FALSE(probe.Detect(data.data(), static_cast<uint32_t>(data.size())));
  // Two pictures are too few to decide, but a third could still follow. Resuming at the first of
  // them lets a later call with more data count the run in full.
  EXPECT_EQ(probe.GetResumePos(), data.data() + 300);
}

// ---- Stream ----

TEST(H263Stream, AnnouncesEachPictureThatParsesAtItsOffset) {
  H263PictureFields broken;
  // Spoils the header without changing its length, so the picture after it stays at a known
  // offset.
  broken.marker = 0;
  const auto bytes = Pictures({{}, broken, WithFormat(4)});
  const auto heard = RunWhole<H263Processor, H263Recorder>(bytes);
  ASSERT_EQ(heard.events.size(), 2u);
  EXPECT_EQ(heard.events[0].state, PictureHdr);
  EXPECT_EQ(heard.events[0].offset, 0);
  // A default picture takes 49 header bits, padded to 7 bytes, plus 12 bytes of data. The third
  // one therefore starts at 2 × 19 = 38: the broken one is skipped, but its bytes still count.
  EXPECT_EQ(heard.events[1].offset, int64_t(2 * H263PictureBytes({}).size()));
  EXPECT_EQ(std::get<H263HdrPicture>(heard.events[1].header).source_format, Format_4CIF);
}

// ---- Mutation loop ----

// Pictures are announced only when valid, with a duration to count on.
class Checker : public MutantEventChecker {
 public:
  using MutantEventChecker::MutantEventChecker;

 protected:
  void Check(const SPL::BaseEvent& event) override {
    // The cast gives null for any other kind of event, and the fatal check below then returns
    // before the pointer is used.
    const auto* picture = dynamic_cast<const SPL::BaseEventParser<H263HdrPicture>*>(&event);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->GetHeader()->IsValid());
    // A zero duration would leave later pictures without a rising time.
    EXPECT_GT(picture->GetHeader()->GetFrameDuration(), 0);
  }
};

// Pairs each fixture with three ways to run a damaged copy of it: through the buffered processor,
// through the in-place one and through the probe.
std::vector<MutationTarget> Targets() {
  std::vector<MutationTarget> targets;
  for (const char* fixture : {"es_h263.263", "es_h263p.263"}) {
    targets.push_back({fixture, "Plain", &RunMutantWhole<H263Processor, Checker>});
    targets.push_back({fixture, "InPlace", &RunMutantInPieces<H263InPlace, Checker>});
    // Takes no Checker, because the probe announces no events that one could look at.
    targets.push_back({fixture, "Probe", &RunMutantProbe<H263StreamDescriptor>});
  }
  return targets;
}

INSTANTIATE_TEST_SUITE_P(H263, ParserMutation, testing::ValuesIn(Targets()), MutationTargetName);

}  // namespace
