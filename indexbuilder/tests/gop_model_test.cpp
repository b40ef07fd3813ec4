// The group-of-pictures model: numbering window, display order, timing and
// the export of entries.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <typeinfo>
#include <string>
#include <vector>

#include "indexbuilder/gop_base.h"
#include "indexbuilder/unit_entry.h"
#include "tests/support/test_seed.h"

namespace {

std::unique_ptr<PictureBase> Picture(int32_t number, int32_t duration = 400'000) {
  auto picture = std::make_unique<PictureBase>(number);
  picture->duration = duration;
  return picture;
}

struct GopCase {
  const char* name;
  std::vector<int32_t> numbers;  // coding order
  int32_t minNumber, maxNumber;
  std::vector<int32_t> displayIndexes;  // coding order
  std::vector<int64_t> times;           // coding order, from ComputeTimes(min, 0)
  int64_t end;
};

class GopWindow : public testing::TestWithParam<GopCase> {};

TEST_P(GopWindow, NumbersTimesAndDisplayOrder) {
  const GopCase& c = GetParam();
  GOPBase gop;
  for (int32_t n : c.numbers) gop.AddPicture(Picture(n));
  EXPECT_EQ(gop.GetMinNumber(), c.minNumber);
  EXPECT_EQ(gop.GetMaxNumber(), c.maxNumber);
  EXPECT_EQ(gop.ComputeTimes(gop.GetMinNumber(), 0).Whole(), c.end);
  gop.AssignDisplayIndexes();
  ASSERT_EQ(gop.GetCount(), c.numbers.size());
  for (size_t i = 0; i < c.numbers.size(); ++i) {
    EXPECT_EQ(gop.GetAt(i)->displayIndex, c.displayIndexes[i]) << "picture " << i;
    EXPECT_EQ(gop.GetAt(i)->displayTime, c.times[i]) << "picture " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GopWindow,
    testing::Values(
        GopCase{"ReorderedThree", {2, 0, 1}, 0, 2, {2, 0, 1}, {800'000, 0, 400'000}, 1'200'000},
        // The repeat is numbered above the maximum and shown last.
        GopCase{"DuplicateNumber", {0, 1, 1}, 0, 2, {0, 1, 2}, {0, 400'000, 800'000}, 1'200'000},
        // 250 below the window: the minimum moves by 100 only; the picture
        // below it is dated backwards from the start.
        GopCase{"FarBelowWindow", {300, 301, 50}, 200, 301, {1, 2, 0}, {0, 400'000, -400'000}, 800'000},
        // A far jump up moves the maximum by 100; a later picture at max + 1
        // of the clamped window then collides with nothing.
        GopCase{"FarAboveWindow", {0, 300, 101}, 0, 101, {0, 2, 1}, {0, 800'000, 400'000}, 1'200'000},
        GopCase{"Single", {7}, 7, 7, {0}, {0}, 400'000}),
    [](const testing::TestParamInfo<GopCase>& info) { return std::string(info.param.name); });

// Distinct numbers in coding order as streams send them: ascending, each
// run of up to twelve shuffled (B pictures a step or two back, pyramids and
// damage further back than the place is looked for from the end), now and
// then one far below or above. A picture's display index is its number's
// rank, wherever in the group its place was found.
TEST(GopWindow, DisplayOrderIsTheOrderOfNumbersWhereverTheyArrive) {
  const uint64_t seed = test_support::Seed();
  std::mt19937_64 rng(seed);
  for (int round = 0; round < test_support::Iterations(300); ++round) {
    SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round);
    std::vector<int32_t> numbers;
    int32_t next = static_cast<int32_t>(rng() % 50);
    int32_t below = next;
    const size_t count = 1 + rng() % 60;
    while (numbers.size() < count) {
      std::vector<int32_t> run(1 + rng() % 12);
      for (int32_t& n : run) n = (next += 1 + static_cast<int32_t>(rng() % 3));
      std::shuffle(run.begin(), run.end(), rng);
      if (rng() % 8 == 0) run.push_back(below -= 1 + static_cast<int32_t>(rng() % 20));  // below the rest
      numbers.insert(numbers.end(), run.begin(), run.end());
    }
    GOPBase gop;
    for (int32_t n : numbers) gop.AddPicture(Picture(n));
    gop.AssignDisplayIndexes();
    std::vector<int32_t> sorted = numbers;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(gop.GetCount(), numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) {
      const auto rank = std::lower_bound(sorted.begin(), sorted.end(), numbers[i]) - sorted.begin();
      ASSERT_EQ(gop.GetAt(i)->displayIndex, rank) << "picture " << i << " numbered " << numbers[i];
      ASSERT_EQ(gop.FindByNumber(numbers[i]), gop.GetAt(i));
    }
  }
}

TEST(GopWindow, RenumberedPictureTakesTheNextFreeNumber) {
  // 102 is kept above the clamped maximum (100), 101 moves the maximum to
  // 101; a repeat of 0 then finds max + 1 taken and goes to 103.
  GOPBase gop;
  for (int32_t n : {0, 102, 101, 0}) gop.AddPicture(Picture(n));
  EXPECT_NE(gop.FindByNumber(103), nullptr);
  EXPECT_EQ(gop.GetMaxNumber(), 103);
  gop.ComputeTimes(gop.GetMinNumber(), 0);
  for (size_t i = 0; i < gop.GetCount(); ++i) EXPECT_NE(gop.GetAt(i)->displayTime, kMissingTime) << i;
}

TEST(GopWindow, LastInDisplayOrderPrefersTheLaterOfEqualNumbers) {
  GOPBase gop;
  EXPECT_EQ(gop.LastInDisplayOrder(), nullptr);
  gop.AddPicture(Picture(3));
  gop.AddPicture(Picture(1));
  gop.AddPicture(Picture(3));
  EXPECT_EQ(gop.LastInDisplayOrder(), gop.GetAt(2));
}

// The picture shown last goes by the pictures' own numbers (a number the
// window moved keeps its picture's place), the later one on equal numbers,
// and only among the pictures since the group was last cleared.
struct LastShownCase {
  const char* name;
  std::vector<int32_t> before;   // added, then cleared
  std::vector<int32_t> numbers;  // coding order
  size_t last;                   // its index in coding order
};

class GopLastShown : public testing::TestWithParam<LastShownCase> {};

TEST_P(GopLastShown, IsThePictureOfTheHighestOwnNumber) {
  const LastShownCase& c = GetParam();
  GOPBase gop;
  for (int32_t n : c.before) gop.AddPicture(Picture(n));
  gop.Clear();
  EXPECT_EQ(gop.LastInDisplayOrder(), nullptr);
  for (int32_t n : c.numbers) gop.AddPicture(Picture(n));
  EXPECT_EQ(gop.LastInDisplayOrder(), gop.GetAt(c.last));
}

INSTANTIATE_TEST_SUITE_P(
    Groups, GopLastShown,
    testing::Values(LastShownCase{"InOrder", {}, {0, 1, 2}, 2}, LastShownCase{"Pyramid", {}, {0, 4, 2, 1, 3}, 1},
                    LastShownCase{"RepeatMovedAboveTheWindow", {}, {5, 3, 3}, 0},
                    LastShownCase{"EqualNumbersTakeTheLater", {}, {2, 7, 7, 1}, 2},
                    LastShownCase{"AfterAClearOfHigherNumbers", {9, 8}, {1, 0}, 0}),
    [](const testing::TestParamInfo<LastShownCase>& info) { return std::string(info.param.name); });

TEST(GopWindow, EmitTypesAKindWithoutLetterOtherAndGoesOn) {
  GOPBase gop;
  for (int32_t n : {2, 0, 1, 5}) gop.AddPicture(Picture(n));
  gop.ComputeTimes(gop.GetMinNumber(), 1000);
  std::vector<UnitEntry> entries;
  // The third picture in coding order has no type.
  size_t seen = 0;
  gop.Emit(10, entries, [&seen](const PictureBase&, int32_t* type) {
    *type = Entry_P;
    return ++seen != 3;
  });
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].number, 12);
  EXPECT_EQ(entries[1].number, 10);
  EXPECT_EQ(entries[1].displayTime, 1000);
  EXPECT_EQ(entries[2].number, 11);
  EXPECT_EQ(entries[2].type, Entry_Other);
  EXPECT_EQ(entries[3].number, 13);
  EXPECT_EQ(entries[3].type, Entry_P);
}

// A group cleared keeps its pictures' memory for the next ones: a picture
// made there is as new (nothing of the one before shows through), and one of
// another kind is never made in a picture's memory of a different kind.
TEST(GopWindow, NewPicturesAfterAClearAreAsFresh) {
  struct Marked : PictureBase {
    Marked(int32_t number, int32_t m) : PictureBase(number), mark(m) {}
    int32_t mark;
  };
  struct Other : PictureBase {
    explicit Other(int32_t number) : PictureBase(number) {}
    int64_t more[4] = {};
  };
  GOPBase gop;
  std::set<const void*> before;
  for (int32_t n : {1, 0, 2}) {
    auto picture = gop.NewPicture<Marked>(n, 10 + n);
    picture->presentationTime = 9;
    picture->offset = 188 * n;
    picture->duration = 1234;
    before.insert(picture.get());
    gop.AddPicture(std::move(picture));
  }
  gop.ComputeTimes(gop.GetMinNumber(), 5000);
  gop.AssignDisplayIndexes();
  gop.Clear();

  auto other = gop.NewPicture<Other>(4);
  EXPECT_EQ(typeid(*other), typeid(Other));
  EXPECT_EQ(before.count(other.get()), 0u);
  gop.AddPicture(std::move(other));
  for (int32_t n : {5, 6, 7, 8}) {
    auto picture = gop.NewPicture<Marked>(n, 20 + n);
    EXPECT_EQ(picture->GetNumber(), n);
    EXPECT_EQ(picture->mark, 20 + n);
    EXPECT_EQ(picture->presentationTime, kMissingTime);
    EXPECT_EQ(picture->displayTime, kMissingTime);
    EXPECT_EQ(picture->duration, kDefaultPictureDuration);
    EXPECT_EQ(picture->offset, kMissingOffset);
    EXPECT_EQ(picture->displayIndex, 0);
    gop.AddPicture(std::move(picture));
  }
  EXPECT_EQ(gop.GetCount(), 5u);
  EXPECT_EQ(gop.GetMinNumber(), 4);
  EXPECT_EQ(gop.GetMaxNumber(), 8);
}

struct ExportCase {
  int32_t type;
  std::array<char, 4> code;
  const char* name;
};

class EntryExport : public testing::TestWithParam<ExportCase> {};

TEST_P(EntryExport, WritesTheTypeCodeNulPadded) {
  UnitEntry entry{123, 456, 7, 890, GetParam().type};
  MpegMIX::MIX_INDEX_ENTRY record;
  entry.ExportTo(record);
  EXPECT_EQ(record.typeCode, GetParam().code);
  EXPECT_EQ(record.time, 123);
  EXPECT_EQ(record.number, 7);
  EXPECT_EQ(record.offset, 890);
}

INSTANTIATE_TEST_SUITE_P(Types, EntryExport,
                         testing::Values(ExportCase{Entry_I, {'I', 0, 0, 0}, "I"},
                                         ExportCase{Entry_P, {'P', 0, 0, 0}, "P"},
                                         ExportCase{Entry_B, {'B', 0, 0, 0}, "B"},
                                         ExportCase{Entry_IDR, {'I', 'D', 'R', 0}, "IDR"},
                                         ExportCase{Entry_Other, {'0', 0, 0, 0}, "Other"},
                                         ExportCase{5, {'0', 0, 0, 0}, "Unknown"}),
                         [](const testing::TestParamInfo<ExportCase>& info) { return std::string(info.param.name); });

}  // namespace
