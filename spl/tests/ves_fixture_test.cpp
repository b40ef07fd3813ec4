// The MPEG-1/2 video fixtures of testdata/ against FFmpeg's view of them:
// packets (one per coded picture, starting where the picture's first header
// starts), frames (picture types, interlacing), streams (size, profile,
// level) and, for MPEG-2, every header field trace_headers printed.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "spl/tests/trace_oracle.h"
#include "spl/tests/ves_run.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace {

using namespace SPL_VES;
using namespace spl_test;

struct Fixture {
  const char* file;
  bool mpeg2;
};

// The MPEG-1 stream has to stay last, since the trace suite at the end runs over the first four
// entries by position. An MPEG-2 stream added in front of it needs that 4 raised as well.
const Fixture kFixtures[] = {{"ves_mpeg2.m2v", true},
                             {"ves_mpeg2_interlaced.m2v", true},
                             {"ves_mpeg2_422.m2v", true},
                             {"ves_mpeg2_matrices.m2v", true},
                             {"ves_mpeg1.m1v", false}};

// Drops the extension and the underscores and capitalises the letter after an underscore, since
// gtest rejects a dot in a parameter name: ves_mpeg2_422.m2v becomes VesMpeg2422. Two files that
// differ just in their extension would get the same name, which gtest refuses.
std::string FixtureName(const testing::TestParamInfo<Fixture>& info) {
  std::string name;
  for (const char* p = info.param.file; *p && *p != '.'; ++p)
    if (*p != '_') name += (name.empty() || p[-1] == '_') ? static_cast<char>(std::toupper(*p)) : *p;
  return name;
}

// Offsets where coded pictures begin: the first sequence header, group of
// pictures or picture header after the previous picture.
std::vector<std::string> PictureStarts(const std::vector<VesEvent>& events) {
  std::vector<std::string> starts;
  bool open = false;  // a picture start has been seen and its picture header not yet
  for (const auto& e : events) {
    const bool starter = e.state == SeqHdr || e.state == Gop || e.state == PictureHdr;
    if (starter && !open) starts.push_back(std::to_string(e.offset));
    // A sequence header at 0, a group at 30 and its picture header at 38 add 0 alone: the first
    // sets open, the last clears it. Extensions and user data leave open as it is, so they neither
    // start nor end a picture.
    if (starter) open = e.state != PictureHdr;
  }
  return starts;
}

// pictures_ and codingExts_ fill in stream order, so index n is the picture with coded number n.
// In MPEG-2, one coding extension per picture makes the same n valid for both.
class VesFixture : public testing::TestWithParam<Fixture> {
 protected:
  void SetUp() override {
    bytes_ = test_support::ReadTestData(GetParam().file);
    ASSERT_FALSE(bytes_.empty());
    events_ = RunVes(bytes_);
    for (const auto& e : events_) {
      if (e.state == PictureHdr) pictures_.push_back(std::get<VESPictureHdr>(e.header));
      if (e.state == PictureCodingExt) codingExts_.push_back(std::get<VESPictureCodingExt>(e.header));
    }
  }
  std::vector<uint8_t> bytes_;
  std::vector<VesEvent> events_;
  std::vector<VESPictureHdr> pictures_;
  std::vector<VESPictureCodingExt> codingExts_;
};

TEST_P(VesFixture, PicturesStartWhereFFmpegsPacketsStart) {
  const auto packets = test_support::ReadCsv(std::string(GetParam().file) + ".packets.csv");
  EXPECT_EQ(PictureStarts(events_), test_support::CsvColumn(packets, "pos"));
}

TEST_P(VesFixture, PictureTypesAndInterlacingMatchFFmpegsFrames) {
  const auto frames = test_support::ReadCsv(std::string(GetParam().file) + ".frames.csv");
  // FFmpeg lists frames in display order, which B pictures make differ from coded order. A row is
  // therefore matched to its header through its coded picture number, not its position.
  const auto coded = test_support::CsvColumn(frames, "coded_picture_number");
  const auto types = test_support::CsvColumn(frames, "pict_type");
  const auto interlaced = test_support::CsvColumn(frames, "interlaced_frame");
  const auto topFirst = test_support::CsvColumn(frames, "top_field_first");
  ASSERT_EQ(coded.size(), pictures_.size());
  if (GetParam().mpeg2) {
    ASSERT_EQ(codingExts_.size(), pictures_.size());
  }
  for (size_t row = 0; row < coded.size(); ++row) {
    const size_t n = std::stoul(coded[row]);
    ASSERT_LT(n, pictures_.size());
    // The coding type indexes the letters: 1 gives I, 2 P, 3 B and 4 D. The leading blank keeps
    // the index in step with the code, which has no letter for 0.
    EXPECT_EQ(std::string(1, " IPBD"[pictures_[n].picture_coding_type]), types[row]) << "picture " << n;
    if (!GetParam().mpeg2) continue;
    EXPECT_EQ(std::to_string(!codingExts_[n].progressive_frame), interlaced[row]) << "picture " << n;
    EXPECT_EQ(std::to_string(codingExts_[n].top_field_first), topFirst[row]) << "picture " << n;
  }
}

TEST_P(VesFixture, SequenceMatchesFFmpegsStream) {
  const auto streams = test_support::ReadCsv(std::string(GetParam().file) + ".streams.csv");
  ASSERT_FALSE(events_.empty());
  ASSERT_EQ(events_[0].state, SeqHdr);
  const auto& seq = std::get<VESSeqHdr>(events_[0].header);
  EXPECT_EQ(std::to_string(seq.width), test_support::CsvColumn(streams, "width").at(0));
  EXPECT_EQ(std::to_string(seq.height), test_support::CsvColumn(streams, "height").at(0));
  EXPECT_EQ(seq.is_mpeg2, GetParam().mpeg2 ? 1 : 0);
  if (!GetParam().mpeg2) return;
  ASSERT_EQ(events_[1].state, SeqExt);
  const auto& ext = std::get<VESSeqExt>(events_[1].header);
  const std::map<std::string, int32_t> profiles = {{"Main", Profile_Main}, {"4:2:2", Profile_422},
                                                   {"Simple", Profile_Simple}, {"High", Profile_High}};
  const std::string profile = test_support::CsvColumn(streams, "profile").at(0);
  ASSERT_TRUE(profiles.count(profile)) << profile;
  EXPECT_EQ(ext.profile, profiles.at(profile));
  // FFmpeg's level is the low four bits of profile_and_level_indication.
  EXPECT_EQ(std::to_string(ext.profile_and_level_indication & 0x0F), test_support::CsvColumn(streams, "level").at(0));
}

// The same headers, at the same offsets, whichever way the bytes arrive:
// read in one go, in small reads of random sizes, or as container payload
// in pieces of 184 bytes or of random sizes.
TEST_P(VesFixture, EveryReadingPathAnnouncesTheSameHeaders) {
  const uint64_t seed = test_support::Seed();
  std::mt19937 rng(static_cast<uint32_t>(seed));
  // Makes a source of sizes from 1 to max, never 0, so that a read or piece asks for at least one
  // byte. The sources share one rng by reference, so the sizes of a later run depend on how many
  // the earlier ones drew.
  auto random = [&rng](uint32_t max) { return [&rng, max] { return 1 + rng() % max; }; };
  const std::vector<std::string> expected = Describe(events_);
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  EXPECT_EQ(Describe(RunVes(bytes_, {.nextChunk = random(4000)})), expected);
  EXPECT_EQ(Describe(RunVes(bytes_, {.bufferCapacity = 20000, .nextChunk = random(3000)})), expected);
  EXPECT_EQ(Describe(RunVesInPieces(bytes_, Sizes({184}))), expected);
  EXPECT_EQ(Describe(RunVesInPieces(bytes_, random(300))), expected);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, VesFixture, testing::ValuesIn(kFixtures), FixtureName);

// These have to be the titles in the trace letter for letter, as the test compares them directly.
// A state without a case gives a question mark, which then fails that comparison.
const char* TraceName(E_VESStreamState state) {
  switch (state) {
    case SeqHdr: return "Sequence Header";
    case SeqExt: return "Sequence Extension";
    case Gop: return "Group of Pictures Header";
    case PictureHdr: return "Picture Header";
    case PictureCodingExt: return "Picture Coding Extension";
    case SeqDisplayExt: return "Sequence Display Extension";
    case UserData: return "User Data";
  }
  return "?";
}

// trace_headers fields the headers do not keep: start codes, identifiers,
// extra bits, quantiser matrix entries, user data bytes.
bool NotKept(const std::string& name) {
  // A prefix covers a whole family: user_data also takes in user_data_start_code, and the open
  // bracket limits the matrix names to indexed entries such as intra_quantiser_matrix[5]. The load
  // flags begin with load_ and are still compared.
  for (const char* prefix : {"sequence_header_code", "extension_start_code", "group_start_code", "picture_start_code",
                             "user_data", "extra_bit_picture", "intra_quantiser_matrix[", "non_intra_quantiser_matrix["})
    if (name.starts_with(prefix)) return true;
  return false;
}

// Apart from VesFixture because it runs over fewer streams and needs none of its members.
class VesTrace : public testing::TestWithParam<Fixture> {};

TEST_P(VesTrace, EveryHeaderFieldMatchesTraceHeaders) {
  const auto events = RunVes(test_support::ReadTestData(GetParam().file));
  const auto units = ReadTrace(std::string(GetParam().file) + ".trace.txt", {"Slice Header", "Extension Data"});
  // Events and trace units are paired by index from here on, which works only if both lists count
  // the same headers.
  ASSERT_EQ(events.size(), units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "header " << i << ": " << Describe(events[i]));
    ASSERT_EQ(units[i].name, TraceName(events[i].state));
    Fields traced;
    for (const auto& field : units[i].fields)
      if (!NotKept(field.first)) traced.push_back(field);
    // Names, values and order all have to agree, so a field the parser drops or adds fails too.
    EXPECT_EQ(SyntaxFields(events[i].header), traced);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, VesTrace, testing::ValuesIn(kFixtures, kFixtures + 4), FixtureName);

}  // namespace
