// H.263 pictures become entries: the builder fed picture headers built bit
// by bit, as the H.263 pipeline will announce them: temporal references
// across their 8-bit wrap, every picture type, custom picture clocks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "indexbuilder/index_file.h"
#include "indexbuilder/sequence_h263.h"
#include "spl/h263/h263_hdr_picture.h"
#include "spl/picture_period.h"
#include "spl/tests/h263_builder.h"
#include "tests/support/temp_dir.h"

namespace {

using spl_test::H263PictureFields;

// Picture codes of the extended PTYPE.
enum Code : uint32_t { I = 0, P = 1, PB = 2, B = 3, EI = 4 };

struct Pic {
  uint32_t code;
  uint32_t tr;
  uint32_t ufep = 1;
  int32_t divisor = -1;  // custom picture clock divisor (-1: the standard clock)
  uint32_t conversion = 0;  // 1: 1001 instead of 1000
};

struct Expect {
  size_t pic;  // the picture (index into Case::pics) the entry is of
  int32_t number;
  int32_t type;
  int64_t time;
};

struct Case {
  const char* name;
  std::vector<Pic> pics;
  std::vector<Expect> entries;
};

class H263Pictures : public testing::TestWithParam<Case> {};

TEST_P(H263Pictures, BecomeNumberedTimedEntries) {
  const Case& c = GetParam();
  CSequenceH263 builder(SPL::StreamID{}, nullptr);
  builder.SetMode(1);
  for (size_t i = 0; i < c.pics.size(); ++i) {
    const Pic& p = c.pics[i];
    H263PictureFields f;
    f.format = SPL_H263::Format_Extended;
    f.pictureCode = p.code;
    f.tr = p.tr;
    f.ufep = p.ufep;
    f.customPcf = p.divisor >= 0;
    f.divisor = static_cast<uint32_t>(p.divisor < 0 ? 0 : p.divisor);
    f.conversion = p.conversion;
    const std::vector<uint8_t> bytes = spl_test::H263PictureBytes(f);
    SPL_H263::H263HdrPicture header;
    header.Parse(bytes.data(), static_cast<uint32_t>(bytes.size()));
    builder.OnH263Picture(static_cast<int64_t>(1000 * i), header);
  }
  test_support::TempDir dir;
  CIndexFile file;
  ASSERT_EQ(file.Open(dir.File("i.vlmix")), S_OK);
  ASSERT_EQ(builder.WriteIndex(file), S_OK);
  const std::vector<UnitEntry>& entries = builder.GetEntries();
  ASSERT_EQ(entries.size(), c.entries.size());
  for (size_t i = 0; i < c.entries.size(); ++i) {
    const Expect& e = c.entries[i];
    EXPECT_EQ(entries[i].number, e.number) << "entry " << i;
    EXPECT_EQ(entries[i].type, e.type) << "entry " << i;
    EXPECT_EQ(entries[i].displayTime, e.time) << "entry " << i;
    EXPECT_EQ(entries[i].offset, static_cast<int64_t>(1000 * e.pic)) << "entry " << i;
  }
}

constexpr int32_t kI = Entry_I, kP = Entry_P, kB = Entry_B, kOther = Entry_Other;
// n periods of the standard picture clock (30000/1001 Hz), rounded once.
int64_t T(int64_t n) { return SPL::PicturePeriod::OfRate(30'000, 1001).Times(n); }

INSTANTIATE_TEST_SUITE_P(
    Streams, H263Pictures,
    testing::Values(
        Case{"InOrder", {{I, 0}, {P, 1}, {P, 2}}, {{0, 0, kI, 0}, {1, 1, kP, T(1)}, {2, 2, kP, T(2)}}},
        // 250 to 3 crosses the wrap: 3 counts as 259, after the B picture
        // at 1 (257) that is coded after it.
        Case{"ReferenceWrapsForwards", {{I, 250}, {P, 3}, {B, 1}},
             {{0, 0, kI, 0}, {1, 2, kP, T(2)}, {2, 1, kB, T(1)}}},
        // A B picture coded after the wrap but shown before it.
        Case{"BPictureBeforeTheWrap", {{I, 253}, {P, 2}, {B, 255}},
             {{0, 0, kI, 0}, {1, 2, kP, T(2)}, {2, 1, kB, T(1)}}},
        // An intra picture starts a group; numbering and time go on.
        Case{"IntraStartsAGroup", {{I, 0}, {P, 2}, {B, 1}, {I, 3}, {P, 4}},
             {{0, 0, kI, 0}, {1, 2, kP, T(2)}, {2, 1, kB, T(1)}, {3, 3, kI, T(3)}, {4, 4, kP, T(4)}}},
        // Improved PB frames and scalability pictures have no letter: they
        // are entries of type "0", and the group goes on.
        Case{"ImprovedPbIsAnEntryOfItsOwn", {{I, 0}, {P, 1}, {PB, 2}, {P, 3}, {I, 4}},
             {{0, 0, kI, 0}, {1, 1, kP, T(1)}, {2, 2, kOther, T(2)}, {3, 3, kP, T(3)}, {4, 4, kI, T(4)}}},
        Case{"EiIsAnEntryOfItsOwn", {{I, 0}, {EI, 1}, {P, 2}, {I, 3}},
             {{0, 0, kI, 0}, {1, 1, kOther, T(1)}, {2, 2, kP, T(2)}, {3, 3, kI, T(3)}}},
        // Custom picture clocks: 1,800,000 / (1000 or 1001 × divisor) Hz.
        Case{"CustomClock25", {{I, 0, 1, 72}, {P, 1, 1, 72}}, {{0, 0, kI, 0}, {1, 1, kP, 400'000}}},
        Case{"CustomClock24000Over1001", {{I, 0, 1, 75, 1}, {P, 1, 1, 75, 1}, {P, 2, 1, 75, 1}},
             {{0, 0, kI, 0}, {1, 1, kP, 417'083}, {2, 2, kP, 834'167}}},
        // A picture without the optional part keeps the clock in force.
        Case{"ClockKeptWithoutOptionalPart", {{I, 0, 1, 72}, {P, 1, 0, 72}, {P, 2, 0, 72}},
             {{0, 0, kI, 0}, {1, 1, kP, 400'000}, {2, 2, kP, 800'000}}},
        // A custom clock with divisor 0 makes the header unreadable: it ends
        // the group and is no picture.
        Case{"ClockDivisorZero", {{I, 0}, {P, 1}, {P, 2, 1, 0}, {P, 3}},
             {{0, 0, kI, 0}, {1, 1, kP, T(1)}, {3, 2, kP, T(2)}}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
