// H.264 carried as MPEG-4 systems content in a transport stream (SL packets
// of length-prefixed NAL units, described by object descriptors) indexes to
// the same entries as the elementary stream it was made from: same count,
// picture types and numbers, each at the transport packet where its access
// unit's PES packet starts.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "indexbuilder/tests/index_run.h"
#include "spl/tests/mutation.h"
#include "spl/tests/sl_ts_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace {

using spl_test::SLBytes;
using spl_test::SLStreamOptions;

constexpr const char* kSource = "es_h264.264";

// The access units of the source, as FFmpeg's packets cut it.
std::vector<SLBytes> SourceAccessUnits() {
  const SLBytes bytes = test_support::ReadFileBytes(test_support::TestDataPath(kSource));
  const auto packets = test_support::ReadCsv(std::string(kSource) + ".packets.csv");
  const auto positions = test_support::CsvColumn(packets, "pos");
  const auto sizes = test_support::CsvColumn(packets, "size");
  std::vector<SLBytes> units;
  for (size_t i = 0; i < positions.size(); ++i) {
    const auto at = static_cast<std::ptrdiff_t>(std::stoll(positions[i]));
    const auto size = static_cast<std::ptrdiff_t>(std::stoll(sizes[i]));
    units.emplace_back(bytes.begin() + at, bytes.begin() + at + size);
  }
  return units;
}

index_test::MixFile IndexBytes(const SLBytes& bytes, const std::string& name, HRESULT* result,
                               std::string* kind = nullptr) {
  test_support::TempDir dir;
  const std::string media = dir.File(name);
  index_test::WriteFileBytes(media, bytes);
  CAnalizer analyzer;
  *result = index_test::IndexFile(analyzer, media, dir.File("f.vlmix"));
  if (kind) *kind = analyzer.GetStreamKindText();
  if (FAILED(*result)) return {};
  return index_test::ReadMix(dir.File("f.vlmix"));
}

const index_test::MixFile& SourceIndex() {
  static const index_test::MixFile mix = [] {
    HRESULT hr = S_OK;
    return IndexBytes(test_support::ReadFileBytes(test_support::TestDataPath(kSource)), "s.264", &hr);
  }();
  return mix;
}

struct SLCase {
  std::string name;
  SLStreamOptions options;
};

class SLTransportIndex : public testing::TestWithParam<SLCase> {};

// Indexes the source built as an SL transport stream with these options and
// compares its entries with the elementary stream's.
void ExpectEntriesOfTheSource(const SLStreamOptions& options) {
  const auto units = SourceAccessUnits();
  const spl_test::SLTransportStream sl = spl_test::BuildSLTransportStream(units, options);
  HRESULT hr = E_FAIL;
  std::string kind;
  const index_test::MixFile mix = IndexBytes(sl.ts, "sl.ts", &hr, &kind);
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(kind, "MPEG2 Transport Stream");
  ASSERT_TRUE(mix.wellFormed);
  const index_test::MixFile& source = SourceIndex();
  ASSERT_EQ(source.entries.size(), units.size());
  ASSERT_EQ(mix.entries.size(), source.entries.size());
  for (size_t i = 0; i < mix.entries.size(); ++i) {
    EXPECT_EQ(index_test::TypeText(mix.entries[i]), index_test::TypeText(source.entries[i])) << "entry " << i;
    EXPECT_EQ(mix.entries[i].number, source.entries[i].number) << "entry " << i;
    EXPECT_EQ(mix.entries[i].offset, sl.accessUnitPackets[i]) << "entry " << i;
  }
}

TEST_P(SLTransportIndex, EntriesEqualThoseOfTheElementaryStream) { ExpectEntriesOfTheSource(GetParam().options); }

// Transport packets of any payload size cut the SL headers, the length
// prefixes and the units at other places: the usual piece taken in line and
// the cut header completed from the next pieces index alike.
TEST(SLTransportIndexPieces, AnyPayloadSizeGivesTheEntriesOfTheElementaryStream) {
  std::mt19937 rng(static_cast<uint32_t>(test_support::Seed()));
  for (int round = 0; round < test_support::Iterations(12); ++round) {
    SLStreamOptions options;
    options.maxPayload = 1 + rng() % 184;
    SCOPED_TRACE("payload " + std::to_string(options.maxPayload) + " seed " + std::to_string(test_support::Seed()));
    ExpectEntriesOfTheSource(options);
  }
}

SLStreamOptions With(void (*change)(SLStreamOptions&)) {
  SLStreamOptions o;
  change(o);
  return o;
}

INSTANTIATE_TEST_SUITE_P(
    Variants, SLTransportIndex,
    testing::Values(
        SLCase{"WholeTransportPackets", {}},
        // 61-byte pieces cut many length prefixes and units between packets.
        SLCase{"LengthsSplitAcrossPackets", With([](SLStreamOptions& o) { o.maxPayload = 61; })},
        SLCase{"LengthsSplitEveryFewBytes", With([](SLStreamOptions& o) { o.maxPayload = 5; })},
        SLCase{"ParameterSetsOnlyInTheDecoderConfiguration",
               With([](SLStreamOptions& o) { o.inBandParameterSets = false; })},
        SLCase{"UpdateRepeatsTheVideoESID", With([](SLStreamOptions& o) { o.updates = {{1, {2}}, {1, {3, 2}}}; })},
        SLCase{"VideoInALaterUpdateOfTheSameObject",
               With([](SLStreamOptions& o) { o.updates = {{1, {3}}, {1, {2}}}; })},
        SLCase{"ObjectDescriptorIDsAliasingInEightBits",
               With([](SLStreamOptions& o) { o.updates = {{0x101, {3}}, {0x001, {2}}}; })}),
    [](const auto& info) { return info.param.name; });

TEST(SLTransportIndexRefusal, StreamTypeNeitherVisualNorAudioGetsNoStream) {
  SLStreamOptions options;
  options.videoStreamType = 3;  // scene description
  const spl_test::SLTransportStream sl = spl_test::BuildSLTransportStream(SourceAccessUnits(), options);
  HRESULT hr = S_OK;
  IndexBytes(sl.ts, "sl.ts", &hr);
  EXPECT_TRUE(FAILED(hr));
}

TEST(SLTransportIndexRefusal, VideoWithoutAnObjectDescriptorGetsNoStream) {
  SLStreamOptions options;
  options.updates = {{1, {3}}};
  const spl_test::SLTransportStream sl = spl_test::BuildSLTransportStream(SourceAccessUnits(), options);
  HRESULT hr = S_OK;
  IndexBytes(sl.ts, "sl.ts", &hr);
  EXPECT_TRUE(FAILED(hr));
}

// Damaged copies of a short SL stream: each run ends, and either the file
// is refused or a well-formed index is written.
void RunAnalyzerOnSL(const std::vector<uint8_t>& mutant, std::mt19937& /*rng*/) {
  test_support::TempDir dir;
  index_test::WriteFileBytes(dir.File("m.ts"), mutant);
  CAnalizer analyzer;
  if (FAILED(analyzer.OpenMediaFile(dir.File("m.ts")))) return;
  ASSERT_EQ(analyzer.OpenIndexFile(dir.File("m.vlmix")), S_OK);
  int steps = 0;
  while (analyzer.Step() == 0) ASSERT_LT(++steps, 10'000) << "the run does not end";
  ASSERT_EQ(analyzer.GetStatus(), S_OK);
  EXPECT_TRUE(index_test::ReadMix(dir.File("m.vlmix")).wellFormed);
}

SLBytes ShortSLStream(uint32_t maxPayload) {
  auto units = SourceAccessUnits();
  units.resize(12);
  SLStreamOptions options;
  options.maxPayload = maxPayload;
  return spl_test::BuildSLTransportStream(units, options).ts;
}

TEST(AnalyzerMutation, BuiltSLTransportStream) { spl_test::RunMutants(ShortSLStream(184), &RunAnalyzerOnSL); }

TEST(AnalyzerMutation, BuiltSLTransportStreamInSmallPieces) {
  spl_test::RunMutants(ShortSLStream(23), &RunAnalyzerOnSL);
}

}  // namespace
