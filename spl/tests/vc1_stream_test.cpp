// A VC-1 stream through the processors: the context the consumer keeps,
// field pairs that wait for their second field, every reading path, the
// probe and the mutation loop.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "spl/tests/mutation.h"
#include "spl/tests/mutation_runs.h"
#include "spl/tests/vc1_builder.h"
#include "spl/tests/vc1_run.h"
#include "spl/tests/ves_builder.h"  // Concat
#include "spl/tests/ves_run.h"      // Sizes
#include "spl/vc1/vc1_stream_descriptor.h"
#include "tests/support/bit_writer.h"
#include "tests/support/test_seed.h"

namespace {

using namespace SPL_VC1;
using namespace spl_test;

// Two HRD rates go with two buffers, and an entry point written under this sequence then carries
// one fullness value for each, which is why Tools sets two.
Vc1Seq Interlaced() {
  Vc1Seq s;
  s.interlace = 1;
  s.pulldown = 1;
  s.hrd = 1;
  s.hrdRates = {0x100, 0};
  s.hrdBuffers = {0, 0x200};
  return s;
}

// These switches decide which fields a picture header has, so a picture must be built with the
// same sequence and entry point that precede it in the stream. Otherwise the parser would read its
// fields at the wrong bits.
Vc1EntryPoint Tools() {
  Vc1EntryPoint e;
  e.refdistFlag = 1;
  e.extendedMv = 1;
  e.extendedDmv = 1;
  e.dquant = 1;
  e.vstransform = 1;
  e.overlap = 1;
  e.hrdFullness = {0, 9};
  return e;
}

// The type is a field pair type when fcm is Fcm_FieldInterlace and a Ptype_ value otherwise. For
// example, (Fcm_FieldInterlace, 4) sets fptype 4 and bfraction 4, while (Fcm_Progressive, Ptype_B)
// sets ptype and bfraction 2.
Vc1Picture Picture(uint32_t fcm, uint32_t type, uint32_t bytes) {
  Vc1Picture p;
  p.fcm = fcm;
  if (fcm == Fcm_FieldInterlace) p.fptype = type;
  else p.ptype = type;
  if (type == Ptype_B && fcm != Fcm_FieldInterlace) p.bfraction = 2;
  if (fcm == Fcm_FieldInterlace && type >= 4 && type <= 6) p.bfraction = 4;
  p.macroblockBytes = bytes;
  // The quantiser index differs by field, 4 and then 5, so a second field's value can be told from
  // a copy of the first.
  for (int f = 0; f < 2; ++f) {
    p.layer[f].pqindex = 4 + f;
    p.layer[f].planes = {Vc1Plane{3, 0, {}}, Vc1Plane{5, 1, {}}, Vc1Plane{1, 0, {}}};
    p.layer[f].transdctab = 1;
  }
  return p;
}

// Every kind of picture, with field pairs whose first field carries more
// data than a transport packet.
std::vector<uint8_t> MixedStream() {
  const Vc1Seq seq = Interlaced();
  const Vc1EntryPoint ep = Tools();
  std::vector<std::vector<uint8_t>> parts = {Vc1SequenceBytes(seq), Vc1EntryPointBytes(seq, ep)};
  const std::pair<uint32_t, uint32_t> pictures[] = {
      {Fcm_Progressive, Ptype_I}, {Fcm_FieldInterlace, 1}, {Fcm_FrameInterlace, Ptype_P},
      {Fcm_Progressive, Ptype_B}, {Fcm_FieldInterlace, 4}, {Fcm_Progressive, Ptype_Skipped},
      {Fcm_FrameInterlace, Ptype_B}, {Fcm_FieldInterlace, 3}, {Fcm_Progressive, Ptype_BI},
      {Fcm_FieldInterlace, 7}, {Fcm_FrameInterlace, Ptype_I}, {Fcm_Progressive, Ptype_P}};
  uint32_t bytes = 30;
  for (const auto& [fcm, type] : pictures) {
    parts.push_back(Vc1PictureBytes(seq, ep, Picture(fcm, type, bytes)));
    // Sizes run 30, 140, 470, 460, 430 and so on; the remainder keeps each one after the first
    // between 50 and 1049.
    bytes = bytes * 3 % 1000 + 50;
  }
  // Repeating the entry point unchanged adds an event, and the pair after it still parses because
  // it was built with the same ep.
  parts.push_back(Vc1EntryPointBytes(seq, ep));
  parts.push_back(Vc1PictureBytes(seq, ep, Picture(Fcm_FieldInterlace, 2, 700)));
  parts.push_back(Vc1EndOfSequenceBytes());
  return Concat(parts);
}

// The closing end-of-sequence unit raises no event, so the expected states stop at the thirteenth
// picture.
TEST(Vc1Stream, AnnouncesEveryPictureWithBothFieldsOfEachPair) {
  const Vc1Recorder heard = RunVc1(MixedStream());
  std::vector<int32_t> states;
  for (const auto& e : heard.events) states.push_back(e.state);
  std::vector<int32_t> expected = {SequenceLayer, EntryPoint};
  for (int i = 0; i < 12; ++i) expected.push_back(PictureLayer);
  expected.push_back(EntryPoint);
  expected.push_back(PictureLayer);
  EXPECT_EQ(states, expected);
  std::vector<int32_t> types;
  for (const auto& p : heard.All<VC1HdrPictureLayer>()) {
    types.push_back(p.GetPictureType());
    if (p.IsFieldPair()) {
      EXPECT_EQ(p.second_field, 1);
      EXPECT_EQ(p.pqindex[1], 5);
      EXPECT_EQ(p.transdctab[1], 1);
    }
  }
  EXPECT_EQ(types, (std::vector<int32_t>{PictureType_I, PictureType_I, PictureType_P, PictureType_B, PictureType_B,
                                         PictureType_Skipped, PictureType_B, PictureType_P, PictureType_BI,
                                         PictureType_BI, PictureType_I, PictureType_P, PictureType_P}));
}

// The same headers, at the same offsets, whichever way the bytes arrive: a
// field pair cut anywhere waits for its second field.
TEST(Vc1Stream, EveryReadingPathAnnouncesTheSameHeaders) {
  const auto bytes = MixedStream();
  const uint64_t seed = test_support::Seed();
  std::mt19937 rng(static_cast<uint32_t>(seed));
  // Makes a source of piece sizes from 1 to max, never 0. The sources share one engine by
  // reference, so the sizes of a later run depend on how many the earlier runs drew, and repeating
  // a failure takes the same seed and the same order of runs.
  auto random = [&rng](uint32_t max) { return [&rng, max] { return 1 + rng() % max; }; };
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  const auto expected = Describe(RunVc1(bytes));
  EXPECT_EQ(Describe(RunVc1(bytes, {.nextChunk = random(200)})), expected);
  // The pictures ask for 5000 macroblock bytes in all, so a buffer of 3000 has to be reused while
  // the stream is read.
  EXPECT_EQ(Describe(RunVc1(bytes, {.bufferCapacity = 3000, .nextChunk = random(700)})), expected);
  EXPECT_EQ(Describe(RunInPieces<Vc1InPlace, Vc1Recorder>(bytes, Sizes({184}))), expected);
  // Single bytes put a cut inside every start code and every header field that spans bytes.
  EXPECT_EQ(Describe(RunInPieces<Vc1InPlace, Vc1Recorder>(bytes, Sizes({1}))), expected);
  EXPECT_EQ(Describe(RunInPieces<Vc1InPlace, Vc1Recorder>(bytes, random(300))), expected);
}

// A first field longer than a unit may wait is announced without its
// second one rather than not at all.
TEST(Vc1Stream, FieldPairLongerThanTheWaitIsAnnouncedWithItsFirstField) {
  const Vc1Seq seq = Interlaced();
  const Vc1EntryPoint ep = Tools();
  // The first field's 2000 bytes exceed the 1024 that a unit may wait for, so the second field
  // cannot arrive in time. The progressive picture behind the pair shows that parsing goes on
  // afterwards.
  const auto bytes = Concat({Vc1SequenceBytes(seq), Vc1EntryPointBytes(seq, ep),
                             Vc1PictureBytes(seq, ep, Picture(Fcm_FieldInterlace, 3, 2000)),
                             Vc1PictureBytes(seq, ep, Picture(Fcm_Progressive, Ptype_P, 10))});
  // In-place capacity 4096: units wait for at most 1024 bytes.
  const auto heard = RunInPieces<Vc1InPlace, Vc1Recorder>(bytes, Sizes({100}), 4096);
  const auto pictures = heard.All<VC1HdrPictureLayer>();
  // Two and not three: the second field, which comes after its pair was announced, gets no event
  // of its own.
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0].fptype, 3);
  EXPECT_EQ(pictures[0].second_field, 0);
  EXPECT_EQ(pictures[1].ptype, Ptype_P);
  // Read whole, it has both.
  EXPECT_EQ(RunVc1(bytes).All<VC1HdrPictureLayer>().at(0).second_field, 1);
}

TEST(Vc1Stream, ReadsNothingWithoutAnAdvancedSequenceAndEntryPoint) {
  const Vc1Seq seq;
  const Vc1EntryPoint ep;
  const auto picture = Vc1PictureBytes(seq, ep, Picture(Fcm_Progressive, Ptype_I, 20));
  // Eleven units give four events. Nothing is heard until the main profile sequence (\"2-\"), and
  // the entry point and picture after it stay silent. The advanced sequence follows (\"2v\"), then
  // a picture that is dropped although entry points came earlier, because one must follow the
  // valid sequence. Only the last entry point (\"0\") and picture (\"1\") are heard.
  const auto bytes = Concat({picture, Vc1EntryPointBytes(seq, ep), picture, Vc1SimpleSequenceBytes(1),
                             Vc1EntryPointBytes(seq, ep), picture, Vc1SequenceBytes(seq), picture,
                             Vc1EntryPointBytes(seq, ep), picture, Vc1EndOfSequenceBytes()});
  std::vector<std::string> heard;
  for (const auto& e : RunVc1(bytes).events) {
    const auto* s = std::get_if<VC1HdrSequenceLayer>(&e.header);
    heard.push_back(std::to_string(e.state) + (s ? (s->IsValid() ? "v" : "-") : ""));
  }
  // The main profile layer is announced, not valid; pictures need both headers.
  EXPECT_EQ(heard, (std::vector<std::string>{"2-", "2v", "0", "1"}));
}

// If the cut entry point cleared the current one, the picture would not be announced at all; if it
// replaced it, the picture's fields could be read wrongly.
TEST(Vc1Stream, BrokenEntryPointLeavesThePreviousOneCurrent) {
  const Vc1Seq seq;
  Vc1EntryPoint ep;
  ep.dquant = 2;
  auto broken = Vc1EntryPointBytes(seq, ep);
  // Five bytes are the four of the start code and one of fields.
  broken.resize(5);  // cut inside its fields
  std::vector<uint8_t> bytes = Concat({Vc1SequenceBytes(seq), Vc1EntryPointBytes(seq, ep), broken});
  Vc1Picture p = Picture(Fcm_Progressive, Ptype_I, 20);
  // With dquant 2 the picture header carries pqdiff, so reading 5 back shows that the complete
  // entry point was in use.
  p.layer[0].pqdiff = 5;
  test_support::Append(bytes, Vc1PictureBytes(seq, ep, p));
  const auto pictures = RunVc1(bytes).All<VC1HdrPictureLayer>();
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].pqdiff[0], 5);
}

// ---- Probe ----

struct ProbeCase {
  // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  std::vector<uint8_t> data;
  bool detected;
};

// Instantiated tests register under Cases/Vc1Probe, which lets the plain TESTs further down use
// the name Vc1Probe without mixing fixtures in one suite.
class Vc1Probe : public testing::TestWithParam<ProbeCase> {};

TEST_P(Vc1Probe, Detects) {
  VC1StreamDescriptor probe;
  // In the NoData case the vector is empty, so data() may be null and the size is 0.
  EXPECT_EQ(probe.Detect(GetParam().data.data(), static_cast<uint32_t>(GetParam().data.size())), GetParam().detected);
  EXPECT_EQ(probe.IsDetected(), GetParam().detected);
}

// A run of 0x55 holds no 00 00 01 prefix, so it can never be taken for a start code.
std::vector<uint8_t> Filler() { return std::vector<uint8_t>(40, 0x55); }

// Detection takes a valid sequence, an entry point and a picture, in that order, with user data
// allowed between them. Most of the negative cases leave out or spoil one of the three.
INSTANTIATE_TEST_SUITE_P(
    Cases, Vc1Probe,
    testing::Values(
        ProbeCase{"SequenceEntryPointAndPicture", MixedStream(), true},
        ProbeCase{"PictureAfterUserData",
                  Concat({Filler(), Vc1SequenceBytes(), {0, 0, 1, 0x1F, 0x80}, Vc1EntryPointBytes(),
                          {0, 0, 1, 0x1E, 0x80}, Vc1PictureBytes({}, {}, Picture(0, Ptype_P, 20))}),
                  true},
        ProbeCase{"NoEntryPoint", Concat({Vc1SequenceBytes(), Vc1PictureBytes({}, {}, Picture(0, Ptype_I, 20))}),
                  false},
        ProbeCase{"OnlyAMainProfileSequence",
                  Concat({Vc1SimpleSequenceBytes(1), Vc1EntryPointBytes(), Vc1PictureBytes({}, {}, Picture(0, 6, 20))}),
                  false},
        ProbeCase{"NoPictureAfterTheEntryPoint",
                  Concat({Vc1SequenceBytes(), Vc1EntryPointBytes(), Vc1EndOfSequenceBytes(), Filler()}), false},
        ProbeCase{"MpegVideoStartCodes", Concat({{0, 0, 1, 0xB3, 0x16, 0x01, 0x20, 0x13}, Filler(), {0, 0, 1, 0x00},
                                                 Filler()}),
                  false},
        ProbeCase{"NoData", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The configuration is compared with the start of the stream, which works because MixedStream
// opens with exactly these two headers.
TEST(Vc1Probe, KeepsTheSequenceAndEntryPointAsConfiguration) {
  const auto bytes = MixedStream();
  VC1StreamDescriptor probe;
  ASSERT_TRUE(probe.Detect(bytes.data(), static_cast<uint32_t>(bytes.size())));
  const size_t headers = Vc1SequenceBytes(Interlaced()).size() + Vc1EntryPointBytes(Interlaced(), Tools()).size();
  ASSERT_EQ(probe.GetConfigSize(), headers);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + headers, probe.GetConfigData()));
  // The resume position is where the sequence starts, here the first byte.
  EXPECT_EQ(probe.GetResumePos(), bytes.data());
  EXPECT_EQ(probe.GetSequenceLayer().interlace, 1);
  EXPECT_EQ(probe.GetEntryPoint().hrd_fullness[1], 9);
  EXPECT_EQ(probe.GetPictureLayer().GetPictureType(), PictureType_I);
  const VC1StreamDescriptor copy(probe);
  EXPECT_TRUE(copy.IsDetected());
  EXPECT_EQ(copy.GetConfigSize(), headers);
  EXPECT_EQ(copy.GetEntryPoint().dquant, 1);
}

// Dropping the last 6 bytes leaves the sequence at offset 200 incomplete. Resuming there, right
// after the filler, lets a caller offer the whole header again once more data has come.
TEST(Vc1Probe, ResumesAtASequenceTheDataCuts) {
  const auto bytes = Concat({std::vector<uint8_t>(200, 0x55), Vc1SequenceBytes(Interlaced())});
  VC1StreamDescriptor probe;
  EXPECT_FALSE(probe.Detect(bytes.data(), static_cast<uint32_t>(bytes.size() - 6)));
  EXPECT_EQ(probe.GetResumePos(), bytes.data() + 200);
}

// ---- Mutation loop over the built stream ----

class Checker : public MutantEventChecker {
 public:
  using MutantEventChecker::MutantEventChecker;

 protected:
  // Mutants may lose headers or pictures, so no event is required; whatever picture is announced
  // must hold up. Events of other types pass unchecked.
  void Check(const SPL::BaseEvent& event) override {
    if (auto* p = dynamic_cast<const SPL::BaseEventParser<VC1HdrPictureLayer>*>(&event)) {
      EXPECT_TRUE(p->GetHeader()->IsValid());
      EXPECT_LE(p->GetHeader()->ps_window_count, 4);
    }
  }
};

// No VC-1 fixture can be committed from an encoder, so the loop mutates the
// built stream.
TEST(Vc1Mutation, SurvivesMutantsOfABuiltStream) {
  const auto original = MixedStream();
  const uint64_t seed = test_support::Seed();
  std::mt19937_64 rng(seed ^ 0x5643312D);
  // Piece sizes have their own engine, so the mutants for a seed stay the same however many sizes
  // the runs draw. Mutant i still depends on those before it, so it is reached by running the loop
  // from the start.
  std::mt19937 sizes(static_cast<uint32_t>(seed));
  const int count = test_support::Iterations(300);
  for (int i = 0; i < count; ++i) {
    const std::vector<uint8_t> mutant = Mutate(original, rng);
    SCOPED_TRACE(testing::Message() << "seed " << seed << " mutant " << i << " (" << mutant.size() << " bytes)");
    RunMutantWhole<Vc1Processor, Checker>(mutant, sizes);
    RunMutantInPieces<Vc1InPlace, Checker>(mutant, sizes);
    RunMutantProbe<VC1StreamDescriptor>(mutant, sizes);
    // Only fatal failures end the loop; a failed EXPECT in Checker is recorded and the next mutant
    // still runs.
    if (HasFatalFailure()) return;
  }
}

}  // namespace
