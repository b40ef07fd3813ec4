// The H.264 probe over built streams and the fixtures.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spl/h264/h264_stream_descriptor.h"
#include "spl/tests/h264_builder.h"
#include "spl/tests/h264_run.h"
#include "tests/support/test_data.h"

namespace {

using namespace SPL_H264;
using namespace spl_test::h264;

// Parameter sets shared by the probe cases, passed through Parsed so that they are valid headers.
// Members are initialised in the order declared, so sps must stay first: both picture parameter
// sets take its address while they are built.
struct Built {
  H264HdrSeqParSet sps = Parsed(MakeSeqParSet());
  H264HdrPictParSet pps = Parsed(MakePictParSet(), &sps);
  H264HdrPictParSet pps1 = Parsed(MakePictParSet(1), &sps);
  std::vector<uint8_t> Sps() const { return SeqParSetBytes(sps); }
  std::vector<uint8_t> Pps() const { return PictParSetBytes(pps); }
  std::vector<uint8_t> Pps1() const { return PictParSetBytes(pps1); }
  std::vector<uint8_t> Idr(uint32_t ppsId = 0) const {
    return SliceBytes(MakeSlice(7, ppsId), sps, ppsId ? pps1 : pps, 0x65);
  }
};

// One stream for the probe and the result expected of it. The name also becomes the test name, so
// it must be unique and hold only letters, digits and underscores.
struct ProbeCase {
  const char* name;
  std::vector<uint8_t> data;
  bool detected;
  uint32_t configSize = 0;  // when detected
};

// configParts parts from configFirst on make the configuration bytes.
ProbeCase Case(const char* name, std::initializer_list<std::vector<uint8_t>> parts, bool detected,
               size_t configParts = 0, size_t configFirst = 0) {
  ProbeCase c{name, Join(parts), detected};
  size_t i = 0;
  for (const auto& part : parts) {
    // Sizes include start codes. With configParts 2 and configFirst 2, parts 2 and 3 are added up
    // and the slices before them left out. A slice between two sets does count, as in the case
    // with 4 parts.
    if (i >= configFirst && i < configFirst + configParts) c.configSize += static_cast<uint32_t>(part.size());
    ++i;
  }
  return c;
}

// GoogleTest calls this to print a parameter; a failure then shows the case name rather than a
// dump of the structure.
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

class H264Probe : public testing::TestWithParam<ProbeCase> {};

TEST_P(H264Probe, Detects) {
  H264StreamDescriptor probe;
  const auto& data = GetParam().data;
  EXPECT_EQ(probe.Detect(data.data(), static_cast<uint32_t>(data.size())), GetParam().detected);
  EXPECT_EQ(probe.IsDetected(), GetParam().detected);
  // The remaining checks concern the sets and the slice found, which a refused stream does not
  // have to provide.
  if (!GetParam().detected) return;
  EXPECT_EQ(probe.GetConfigSize(), GetParam().configSize);
  EXPECT_TRUE(probe.GetSeqParSet().IsValid());
  EXPECT_TRUE(probe.GetPictParSet().IsValid());
  // The set reported must be the one the slice refers to, which is id 1 in the case with a later
  // picture parameter set.
  EXPECT_EQ(probe.GetPictParSet().pic_parameter_set_id, probe.GetSlice().pic_parameter_set_id);
}

// Built during static initialisation, before any test runs. Its members need only the parameter
// set writers; Idr(), which reads the kSliceData global of another source file, is a method and is
// not run by this construction. Keep it so, since the initialisation order between source files is
// not fixed.
const Built b;

// Configuration bytes: the parts from the first SPS to the last set before the slice.
INSTANTIATE_TEST_SUITE_P(
    Cases, H264Probe,
    testing::Values(Case("SetsThenASlice", {b.Sps(), b.Pps(), b.Idr()}, true, 2),
                    Case("DelimitersAndSeiAroundTheSets",
                         {b.Sps(), b.Pps(), SeiBytes({{5, {1, 2, 3}}}), AccessUnitDelimiterBytes(0), b.Idr()}, true, 2),
                    Case("SliceOfALaterPictureParameterSet", {b.Sps(), b.Pps(), b.Idr(1), b.Pps1(), b.Idr(1)}, true, 4),
                    Case("UnitOfType13AfterTheSets", {b.Sps(), b.Pps(), NalUnit(0x0D, {0x80}), b.Idr()}, false),
                    Case("SubsetSequenceParameterSetAfterTheSets", {b.Sps(), b.Pps(), NalUnit(0x6F, {0x42, 0x80}), b.Idr()},
                         false),
                    Case("NoSequenceParameterSet", {b.Pps(), b.Idr()}, false),
                    Case("NoPictureParameterSet", {b.Sps(), b.Idr(), b.Idr()}, false),
                    Case("SetsWithoutASlice", {b.Sps(), b.Pps(), AccessUnitDelimiterBytes(0)}, false),
                    Case("SlicesBeforeTheSets", {b.Idr(), b.Idr(), b.Sps(), b.Pps(), b.Idr()}, true, 2, 2)),
    [](const auto& info) { return info.param.name; });

class H264ProbeFixtures : public testing::TestWithParam<const char*> {};

TEST_P(H264ProbeFixtures, DetectsTheFixtureFromItsFirstParameterSets) {
  const auto bytes = test_support::ReadTestData(GetParam());
  H264StreamDescriptor probe;
  ASSERT_TRUE(probe.Detect(bytes.data(), static_cast<uint32_t>(bytes.size())));
  // Stops the test here on null, as the next check reads through the pointer.
  ASSERT_NE(probe.GetConfigData(), nullptr);
  // Finds the NAL header byte after either start code: in 00 00 01 the third byte is 1 and the
  // header is at index 3, in 00 00 00 01 it is 0 and the header is at index 4. The low five bits
  // are the unit type.
  EXPECT_EQ(probe.GetConfigData()[probe.GetConfigData()[2] == 1 ? 3 : 4] & 0x1F, NalSeqParSet);
  EXPECT_EQ(probe.GetResumePos()[probe.GetResumePos()[2] == 1 ? 3 : 4] & 0x1F, NalSeqParSet);
  // A copy keeps what the probe found.
  const H264StreamDescriptor copy(probe);
  EXPECT_TRUE(copy.IsDetected());
  EXPECT_EQ(copy.GetConfigSize(), probe.GetConfigSize());
  EXPECT_EQ(copy.GetSeqParSet().seq_parameter_set_id, probe.GetSeqParSet().seq_parameter_set_id);
  // Looks the set up by id in the copy's own parameter sets, not through the original probe.
  EXPECT_NE(copy.GetParameterSets().GetPictParSet(probe.GetPictParSet().pic_parameter_set_id), nullptr);
  // The slice header is the exception: a copy is expected to hold no valid one.
  EXPECT_FALSE(copy.GetSlice().IsValid());
}

// The names go through FixtureTestName because GoogleTest does not accept the dot of a file name
// in a test name.
INSTANTIATE_TEST_SUITE_P(Fixtures, H264ProbeFixtures,
                         testing::Values("es_h264.264", "es_h264_poc2.264", "es_h264_interlaced.264", "es_h264_hrd.264",
                                         "es_h264_444.264", "es_h264_cavlc_id3.264"),
                         [](const auto& info) { return spl_test::FixtureTestName(info.param); });

// A plain test beside the parameterised ones, which GoogleTest lists under the prefix Cases/, so
// the shared suite name does not clash.
TEST(H264Probe, OtherFormatsAreNotH264) {
  for (const char* file : {"ves_mpeg2.m2v", "es_mpeg4.m4v", "refuse_random.bin", "refuse_empty.bin"}) {
    const auto bytes = test_support::ReadTestData(file);
    // A new probe for each file, so that no result carries over from the one before.
    H264StreamDescriptor probe;
    EXPECT_FALSE(probe.Detect(bytes.data(), static_cast<uint32_t>(bytes.size()))) << file;
  }
}

}  // namespace
