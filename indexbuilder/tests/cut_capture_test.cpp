// Captures cut at an arbitrary byte, as a recorder started mid-programme or
// `tail -c` leaves them: every picture that starts after the cut is indexed
// as the whole file indexes it (its own offset, moved by the cut, and its
// own type, also before the first intra picture and the first parameter
// sets), and the pictures keep their display order; but in MPEG-1/2 the B
// pictures of an open group coded right after the first I picture, which
// predict from a picture cut away and which no decoder shows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "indexbuilder/tests/index_run.h"
#include "tests/support/test_data.h"

namespace {

struct CutCase {
  const char* fixture;
  int64_t cut;  // the first byte kept
  // MPEG-1/2 in open groups: the first I picture's leading B pictures are
  // no entries of the cut file.
  bool openMpegGroups = false;
};

// Leaves out the B entries stored after the first I entry, up to the next
// reference entry.
void DropLeadingBOfFirstI(std::vector<MpegMIX::MIX_INDEX_ENTRY>& entries) {
  size_t i = 0;
  while (i < entries.size() && index_test::TypeText(entries[i]) != "I") ++i;
  size_t end = i + 1;
  while (end < entries.size() && index_test::TypeText(entries[end]) == "B") ++end;
  if (i == entries.size()) return;
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i + 1),
                entries.begin() + static_cast<std::ptrdiff_t>(end));
}

std::string Extension(const std::string& fixture) { return fixture.substr(fixture.rfind('.')); }

class HeadCut : public testing::TestWithParam<CutCase> {};

TEST_P(HeadCut, IndexesEachPictureAfterTheCutAsTheWholeFileDoes) {
  const CutCase& c = GetParam();
  const std::vector<uint8_t> whole = test_support::ReadTestData(c.fixture);
  ASSERT_LT(c.cut, static_cast<int64_t>(whole.size()));
  const index_test::IndexedBytes full = index_test::IndexBytes(whole, Extension(c.fixture));
  const index_test::IndexedBytes cut =
      index_test::IndexBytes({whole.begin() + c.cut, whole.end()}, Extension(c.fixture));
  ASSERT_EQ(full.status, S_OK);
  ASSERT_EQ(cut.status, S_OK);

  std::vector<MpegMIX::MIX_INDEX_ENTRY> after;
  for (const MpegMIX::MIX_INDEX_ENTRY& e : full.mix.entries)
    if (e.offset >= c.cut) after.push_back(e);
  // The cut starts inside a group, before its intra picture.
  ASSERT_FALSE(after.empty());
  ASSERT_NE(index_test::TypeText(after.front()), "I");
  ASSERT_NE(index_test::TypeText(after.front()), "IDR");
  if (c.openMpegGroups) {
    const size_t stored = after.size();
    DropLeadingBOfFirstI(after);
    ASSERT_LT(after.size(), stored);
  }

  const std::vector<MpegMIX::MIX_INDEX_ENTRY>& entries = cut.mix.entries;
  ASSERT_EQ(entries.size(), after.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].offset + c.cut, after[i].offset) << "entry " << i;
    EXPECT_EQ(index_test::TypeText(entries[i]), index_test::TypeText(after[i])) << "entry " << i;
  }
  for (size_t i = 0; i < entries.size(); ++i)
    for (size_t j = i + 1; j < entries.size(); ++j)
      EXPECT_EQ(entries[i].number < entries[j].number, after[i].number < after[j].number)
          << "entries " << i << " and " << j;
}

INSTANTIATE_TEST_SUITE_P(Captures, HeadCut,
                         testing::Values(CutCase{"ts_h264_open_gop.ts", 20'000}, CutCase{"ps_h264.vob", 10'000},
                                         CutCase{"es_h264_open_gop.264", 10'000},
                                         CutCase{"ts_mpeg2_open_gop.ts", 100'000, true}, CutCase{"ps_mp2.vob", 100'000, true}),
                         [](const testing::TestParamInfo<CutCase>& info) {
                           return test_support::FixtureTestName(info.param.fixture);
                         });

}  // namespace
