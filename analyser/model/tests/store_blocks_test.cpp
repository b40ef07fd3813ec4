// The store keeps its elements in blocks (the arena's blocks of memory and
// the list's blocks of pointers): an element must read, order and keep its
// flags the same wherever those blocks end, and the parse's staged elements
// must land where elements appended one by one land.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "analyser/model/analysis_session.h"
#include "analyser/model/element_store.h"
#include "analyser/model/h264_elements.h"
#include "analyser/model/tests/parsed_stream.h"
#include "analyser/model/tests/session_doubles.h"
#include "analyser/model/text_format.h"
#include "tests/support/test_data.h"

namespace {

using model_test::ParsedStream;
using model_test::Text;

// An element as large as a typical unit's, so that a few tens of thousands
// fill more than one block of the arena.
class FillerElement : public CSyntaxElement {
 public:
  explicit FillerElement(int64_t position) : CSyntaxElement(position) { SetKind(kKindTSPacket); }
  void Describe(CTextBlock& block) const override {
    CTextLine line(MakeOffsetRun(Position()));
    line.AddRun(CTextRun("Filler", element_colour::kTransport, 0));
    block.AddLine(line);
  }

 private:
  [[maybe_unused]] char payload_[72] = {};
};

// More than one block of list pointers and of arena memory.
constexpr int64_t kPastBlocks = CElementIndex::kBlockSlots + 1000;
static_assert(kPastBlocks * sizeof(FillerElement) > CElementArena::kBlockSize);

std::vector<int64_t> Positions(const CElementStore& store) {
  std::vector<int64_t> out;
  for (int64_t i = 0; i < store.Count(); ++i) out.push_back(store.GetElement(i)->Position());
  return out;
}

constexpr int64_t kTable = CSyntaxElement::kNoPosition;

struct StagedCase {
  const char* name;
  std::vector<int64_t> positions;
  // Publish after the element with this number (from 0).
  std::set<size_t> publishAfter;
};

class StagedOrder : public testing::TestWithParam<StagedCase> {};

TEST_P(StagedOrder, LandsWhereAppendingOneByOneLands) {
  CElementStore appended, staged;
  const StagedCase& c = GetParam();
  for (size_t i = 0; i < c.positions.size(); ++i) {
    ASSERT_TRUE(appended.Append(c.positions[i], std::make_unique<FillerElement>(c.positions[i])));
    ASSERT_NE(staged.Emplace<FillerElement>(c.positions[i]), nullptr);
    if (c.publishAfter.count(i)) {
      ASSERT_TRUE(staged.Publish());
    }
  }
  ASSERT_TRUE(staged.Publish());
  EXPECT_EQ(Positions(staged), Positions(appended));
  EXPECT_EQ(staged.LastPosition(), appended.LastPosition());
}

INSTANTIATE_TEST_SUITE_P(
    Table, StagedOrder,
    testing::Values(StagedCase{"InOrderUnits", {0, 188, 376}, {}},
                    StagedCase{"LateUnitAmongStaged", {100, 200, 150, 180}, {}},
                    StagedCase{"LateUnitBeforeEveryStagedOne", {100, 200, 300, 150}, {0}},
                    StagedCase{"LateUnitBeforeEveryListedOne", {400, 500, 300, 600}, {1}},
                    StagedCase{"LateUnitStagedAfterListedOnes", {100, 200, 300, 400, 350}, {1}},
                    StagedCase{"TablesWithoutPositionStayBetweenPackets", {0, kTable, 188, 376}, {1}},
                    StagedCase{"EqualPositionsAcrossAPublish", {10, 20, 20, 15, 20}, {1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoreBlocks, LateUnitMovesElementsAndTheirFlagsAcrossABlockEdge) {
  CElementStore store;
  for (int64_t i = 0; i < kPastBlocks; ++i) ASSERT_NE(store.Emplace<FillerElement>(i * 188), nullptr);
  ASSERT_TRUE(store.Publish());
  const int64_t edge = CElementIndex::kBlockSlots;
  const CSyntaxElement* lastOfFirstBlock = store.GetElement(edge - 1);
  store.OpenElement(edge - 1);
  for (int64_t i = edge; i < edge + 5; ++i) store.SetVisible(i, false);

  // Reported late: it goes before the last element of the first block, which
  // moves into the second block with every later element.
  const int64_t late = (edge - 1) * 188 - 1;
  ASSERT_NE(store.Emplace<FillerElement>(late), nullptr);
  ASSERT_TRUE(store.Publish());

  ASSERT_EQ(store.Count(), kPastBlocks + 1);
  EXPECT_EQ(store.GetElement(edge - 1)->Position(), late);
  EXPECT_FALSE(store.IsOpen(edge - 1));
  EXPECT_EQ(store.GetElement(edge), lastOfFirstBlock);
  EXPECT_TRUE(store.IsOpen(edge));
  for (int64_t i = edge + 1; i < edge + 6; ++i) EXPECT_FALSE(store.IsVisible(i)) << i;
  EXPECT_EQ(store.NextVisible(edge + 1), edge + 6);
  EXPECT_EQ(store.PrevVisible(edge + 5), edge);
  for (int64_t i = 1; i < store.Count(); ++i)
    ASSERT_LE(store.GetElement(i - 1)->Position(), store.GetElement(i)->Position()) << i;
}

TEST(StoreBlocks, ClearDestroysArenaAndHeapElementsAndTheStoreFillsAgain) {
  CElementStore store;
  for (int64_t i = 0; i < kPastBlocks; ++i) ASSERT_NE(store.Emplace<FillerElement>(i), nullptr);
  ASSERT_TRUE(store.Publish());
  ASSERT_TRUE(store.Append(kPastBlocks, std::make_unique<FillerElement>(kPastBlocks)));
  ASSERT_NE(store.Emplace<FillerElement>(kPastBlocks + 1), nullptr) << "staged, never published";
  store.Clear();
  EXPECT_EQ(store.Count(), 0);
  ASSERT_NE(store.Emplace<FillerElement>(7), nullptr);
  ASSERT_TRUE(store.Publish());
  EXPECT_EQ(Positions(store), std::vector<int64_t>{7});
}

// Every element's description, closed and open, from the element at `from`.
std::vector<std::string> Descriptions(const CElementStore& store, int64_t from) {
  std::vector<std::string> out;
  for (int64_t i = from; i < store.Count(); ++i) {
    out.push_back(Text(*store.GetElement(i), false));
    out.push_back(Text(*store.GetElement(i), true));
  }
  return out;
}

class AmongMillions : public testing::TestWithParam<const char*> {};

// The elements of a file parsed into a store that already holds more than a
// block of elements read as those of the file parsed alone.
TEST_P(AmongMillions, ElementsReadAsWhenTheFileIsParsedAlone) {
  const ParsedStream alone(GetParam());
  ASSERT_GT(alone.store.Count(), 0);

  CElementStore store;
  for (int64_t i = 0; i < kPastBlocks; ++i) ASSERT_NE(store.Emplace<FillerElement>(-1), nullptr);
  ASSERT_TRUE(store.Publish());
  session_test::MemorySource source(test_support::ReadTestData(GetParam()));
  CAnalysisSession session;
  ASSERT_EQ(session.Open(&source, &store), S_OK);
  ASSERT_EQ(session.Parse({}), S_FALSE);

  ASSERT_EQ(store.Count(), kPastBlocks + alone.store.Count());
  EXPECT_EQ(Descriptions(store, kPastBlocks), Descriptions(alone.store, 0));
}

INSTANTIATE_TEST_SUITE_P(Files, AmongMillions,
                         testing::Values("ts_h264_aac.ts", "ts_mpeg2_ac3.ts", "ps_lpcm.vob", "ps_mp2.vob",
                                         "sys_mpeg1.mpg", "es_mpeg4.m4v", "es_h264_hrd.264", "ts_s302m.ts"),
                         [](const auto& info) { return model_test::FixtureName(info.param); });

// The same stream three times over: its parameter sets repeat unchanged.
std::vector<uint8_t> Repeated(const char* fixture, int times) {
  const std::vector<uint8_t> once = test_support::ReadTestData(fixture);
  std::vector<uint8_t> out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), once.begin(), once.end());
  return out;
}

TEST(SharedParameterSets, RepeatedSetsShareOneCopyWithTheSlicesReadWithThem) {
  const ParsedStream parsed(Repeated("es_h264.264", 3));
  std::set<const void*> seqParSets, pictParSets;
  for (const auto* e : parsed.All<CH264HdrSeqParSetElement>()) seqParSets.insert(e->header.get());
  for (const auto* e : parsed.All<CH264HdrPictParSetElement>()) pictParSets.insert(e->header.get());
  ASSERT_GE(parsed.All<CH264HdrSeqParSetElement>().size(), 3u);
  EXPECT_EQ(seqParSets.size(), 1u);
  EXPECT_EQ(pictParSets.size(), 1u);
  for (const auto* slice : parsed.All<CH264HdrSliceElement>()) {
    EXPECT_TRUE(seqParSets.count(slice->SeqParSet()));
    EXPECT_TRUE(pictParSets.count(slice->PictParSet()));
  }
}

// The sets outlive the session and consumers that kept them, and the
// elements go before or after the session alike (the address sanitizer
// build checks that nothing is read after it was freed).
TEST(SharedParameterSets, ElementsReadTheirSetsAfterTheSessionIsGone) {
  const std::vector<uint8_t> bytes = Repeated("es_h264_hrd.264", 2);
  std::vector<std::string> expected;
  CElementStore store;
  {
    session_test::MemorySource source(bytes);
    CAnalysisSession session;
    ASSERT_EQ(session.Open(&source, &store), S_OK);
    ASSERT_EQ(session.Parse({}), S_FALSE);
    expected = Descriptions(store, 0);
  }
  EXPECT_EQ(Descriptions(store, 0), expected);
  store.Clear();

  session_test::MemorySource source(bytes);
  auto session = std::make_unique<CAnalysisSession>();
  ASSERT_EQ(session->Open(&source, &store), S_OK);
  ASSERT_EQ(session->Parse({}), S_FALSE);
  store.Clear();
  session.reset();
}

}  // namespace
