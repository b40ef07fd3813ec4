// Every picture header of every decoder fixture, read by the engine's
// parsers, against the header lines FFmpeg printed for the same stream
// (FILE.pict.txt), and the layer size, profile and level against
// FILE.streams.csv.
#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/header_parser.h"
#include "mpeg4dec/engine/tests/engine_test_support.h"
#include "tests/support/test_data.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

// Each name here needs both a .pict.txt and a .streams.csv beside it, because the header test and
// the layer test both run over this list.
const char* const kFixtures[] = {
    "m4d_intra_q2.m4v", "m4d_intra_q31.m4v", "m4d_sp_ip.m4v", "m4d_packets.m4v", "m4d_partitioned.m4v",
    "m4d_bframes_packets.m4v", "m4d_qpel.m4v", "m4d_interlaced.m4v", "m4d_xvid_gmc.m4v", "m4d_xvid_nvop.m4v",
    "m4d_h263_qcif_gob.263", "m4d_h263_sqcif.263", "m4d_h263p_custom.263", "m4d_h263p_aic_mq.263",
    "m4d_b2.m4v", "m4d_b2_mv4.m4v", "m4d_qpel_p.m4v", "m4d_qpel_b2.m4v", "m4d_xvid_b2.m4v",
    "m4d_ilace_top1.m4v", "m4d_ilace_top0.m4v", "m4d_ilace_altscan.m4v", "m4d_ilace_bf2.m4v", "m4d_ilace_qpel.m4v",
    "m4d_ilace_qpel_bf2.m4v", "m4d_ilace_nvop.m4v"};

// The fields of one FFmpeg header line the engine reads too, in one text.
std::string OracleFields(const std::string& line) {
  std::istringstream in(line);
  std::string token, out;
  // Only the MPEG-4 header lines carry an fc field, so its absence marks an H.263 line and selects
  // the other set of tokens.
  const bool h263 = line.find(" fc:") == std::string::npos;
  while (in >> token) {
    const std::string key = token.substr(0, token.find(':'));
    // A token without a colon is its own key. The length test keeps the picture type letter and
    // the lone + flag. Tokens stay in the order of the line, so EngineFields has to print its
    // fields in that same order.
    if (token.size() == 1 || key == "qp" || key == "rnd" ||
        (!h263 && (key == "fc" || key == "pro" || key == "alt" || key == "top" || key == "part" || key == "w" ||
                   key == "a" || key == "time" || key == "tincr" || token == "qpel" || token == "hpel")) ||
        (h263 && (token == "AP" || token == "UMV" || token == "LONG" || token == "AIC" || token == "AIV" ||
                  token == "MQ" || token == "LOOP" || token == "SS")))
      out += token + " ";
  }
  return out;
}

// Types 0 to 3 give I, P, B and S, and larger ones give a question mark; the type must not be
// negative.
char TypeChar(int type) { return "IPBS?"[type < 4 ? type : 4]; }

// Builds the text that OracleFields leaves of an FFmpeg line. The two are compared as whole
// strings, so spacing counts: every field, the last one included, is followed by exactly one
// space.
std::string EngineFields(const HeaderParser& h) {
  char text[256];
  const VopState& v = h.vop;
  const LayerState& l = h.layer;
  if (h.shortVideoHeader) {
    const ShortHeaderSummary& s = h.shortHeaderSummary;
    std::string flags;
    if (h.shortHeader.advancedPrediction) flags += "AP ";
    // The same motion vector flag has two spellings, chosen by plusptype: UMV with it and LONG
    // without it.
    if (s.plusptype && s.unrestricted_motion_vectors) flags += "UMV ";
    if (!s.plusptype && s.unrestricted_motion_vectors) flags += "LONG ";
    if (s.plusptype) flags += "+ ";
    if (s.advanced_intra_coding) flags += "AIC ";
    if (s.alternative_inter_vlc) flags += "AIV ";
    if (s.modified_quantization) flags += "MQ ";
    if (s.deblocking_filter) flags += "LOOP ";
    if (s.slice_structured) flags += "SS ";
    std::snprintf(text, sizeof text, "qp:%d %c rnd:%d %s", v.quant, TypeChar(v.vop_coding_type),
                  1 - v.vop_rounding_type, flags.c_str());
    return text;
  }
  // Some values are turned round to match the oracle: pro is 1 when the layer is not interlaced,
  // and rnd is 1 when the rounding type is 0. The time is in ticks, so 2 seconds at a resolution
  // of 25 with an increment of 3 print as 53.
  std::snprintf(text, sizeof text,
                "qp:%d fc:%d,%d %c pro:%d alt:%d top:%d %s part:%d w:%d a:%d rnd:%d time:%lld tincr:%d ",
                h.vopSummary.vop_quant, v.vop_fcode_forward, v.vop_fcode_backward, TypeChar(v.vop_coding_type),
                !l.interlaced, v.alternate_vertical_scan_flag, v.top_field_first, l.quarter_sample ? "qpel" : "hpel",
                l.data_partitioned, l.no_of_sprite_warping_points, l.sprite_warping_accuracy,
                1 - v.vop_rounding_type,
                static_cast<long long>(v.seconds) * l.vop_time_increment_resolution + v.vop_time_increment,
                v.vop_time_increment);
  return text;
}

// Parses every unit of a stream and lists the coded pictures' fields.
std::vector<std::string> EnginePictures(const std::vector<uint8_t>& stream, HeaderParser& h) {
  std::vector<std::string> lines;
  for (const Unit& u : SplitUnits(stream)) {
    // Cleared for each unit, so that a "broken" entry can only come from the unit being read and
    // not from an earlier one.
    h.vopError = 0;
    if (u.shortHeader) {
      h.shortVideoHeader = 1;
      h.reader.Bind(stream.data() + u.begin, u.end - u.begin);
      // Steps over the 22-bit start code, so the header parser begins at the first field after it.
      h.reader.SkipBits(22);
      if (h.video_plane_with_short_header()) lines.push_back(EngineFields(h));
      else lines.push_back("refused");
      continue;
    }
    h.shortVideoHeader = 0;
    // The reader starts at the code byte itself, not after it. SplitUnits only reports a start
    // code with a byte behind its first three, so reading begin + 3 stays inside the stream.
    h.reader.Bind(stream.data() + u.begin + 3, u.end - u.begin - 3);
    const uint8_t code = stream[u.begin + 3];
    if (code == 0xB0) h.ParseVisualObjectSequence();
    else if (code <= 0x1F) h.ParseVideoObject();
    else if (code <= 0x2F) EXPECT_TRUE(h.decodeVOLHead()) << "layer at " << u.begin;
    else if (code == 0xB3) h.ParseGroupOfVop();
    else if (code == 0xB2) h.ParseUserData();
    else if (code == 0xB6 && h.decodeVOPHead() == 1) lines.push_back(EngineFields(h));
    else if (code == 0xB6 && h.vopError) lines.push_back("broken");
  }
  return lines;
}

class FixtureHeaders : public testing::TestWithParam<const char*> {};

TEST_P(FixtureHeaders, EveryPictureHeaderMatchesFfmpeg) {
  const std::vector<uint8_t> stream = test_support::ReadTestData(GetParam());
  std::ifstream oracle(test_support::TestDataPath(std::string(GetParam()) + ".pict.txt"));
  std::vector<std::string> expected;
  for (std::string line; std::getline(oracle, line);) expected.push_back(OracleFields(line));
  // A missing oracle file reads as no lines; without this check it would pass for a stream in
  // which the engine found no pictures either.
  ASSERT_FALSE(expected.empty());
  HeaderParser h;
  const std::vector<std::string> actual = EnginePictures(stream, h);
  // The loop below indexes both lists by the same i, so the test has to stop here when their
  // lengths differ.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "picture " << i;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureHeaders, testing::ValuesIn(kFixtures),
                         [](const auto& info) { return test_support::FixtureTestName(info.param); });

// The decoder fixtures and the parser fixtures of the stream library.
std::vector<const char*> AllStreams() {
  // The es_ prefix of the added names matters: the layer test uses it to pick the streams that
  // also have a .frames.csv.
  std::vector<const char*> all(std::begin(kFixtures), std::end(kFixtures));
  for (const char* f : {"es_mpeg4.m4v", "es_mpeg4_dp.m4v", "es_mpeg4_interlaced.m4v", "es_mpeg4_mpeg_quant.m4v",
                        "es_mpeg4_qpel_gmc.m4v", "es_h263.263", "es_h263p.263"})
    all.push_back(f);
  return all;
}

class FixtureLayer : public testing::TestWithParam<const char*> {};

TEST_P(FixtureLayer, SizeProfileAndLevelMatchFfmpeg) {
  const std::vector<uint8_t> stream = test_support::ReadTestData(GetParam());
  const auto rows = test_support::ReadCsv(std::string(GetParam()) + ".streams.csv");
  HeaderParser h;
  const std::vector<std::string> pictures = EnginePictures(stream, h);
  EXPECT_EQ(std::to_string(h.width), test_support::CsvColumn(rows, "width").at(0));
  EXPECT_EQ(std::to_string(h.height), test_support::CsvColumn(rows, "height").at(0));
  // Streams with a frames oracle: every picture FFmpeg decoded was read.
  if (std::string(GetParam()).rfind("es_", 0) == 0) {
    const auto frames = test_support::ReadCsv(std::string(GetParam()) + ".frames.csv");
    // The rows include the column header, hence the + 1: 25 pictures match 26 rows. Refused and
    // broken pictures are entries too and count here.
    EXPECT_EQ(pictures.size() + 1, frames.size());
  }
  if (h.shortVideoHeader) return;  // FFmpeg names no H.263 profile
  // The profile is in the upper four bits and the level in the lower four: 0xF5 is profile 15,
  // Advanced Simple, at level 5. Any profile other than 0 and 15 becomes a question mark and fails
  // the comparison.
  const int profile = h.profile_and_level_indication >> 4;
  const char* name = profile == 0 ? "Simple Profile" : profile == 15 ? "Advanced Simple Profile" : "?";
  EXPECT_EQ(name, test_support::CsvColumn(rows, "profile").at(0));
  EXPECT_EQ(std::to_string(h.profile_and_level_indication & 15), test_support::CsvColumn(rows, "level").at(0));
}

// ValuesIn copies the temporary vector, and its pointers refer to string literals, so the
// parameters stay valid until the tests run.
INSTANTIATE_TEST_SUITE_P(Streams, FixtureLayer, testing::ValuesIn(AllStreams()),
                         [](const auto& info) { return test_support::FixtureTestName(info.param); });

}  // namespace
}  // namespace mpeg4dec_test
