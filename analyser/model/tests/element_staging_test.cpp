// The parse stages its elements in the list's own slots: readers must not
// see them before the step is listed, and a unit reported late must land in
// position order among them even where the staged slots cross a block edge.

#include <gtest/gtest.h>

#include <cstdint>

#include "analyser/model/element_store.h"
#include "analyser/model/h264_elements.h"

namespace {

bool Stage(CElementStore& store, int64_t position) {
  return store.Emplace<CH264HdrAccessUDElement>(position, SPL_H264::H264HdrAccessUD()) != nullptr;
}

TEST(StagedElements, StayUnseenUntilListedAndALateOneSortsAcrossABlockEdge) {
  CElementStore store;
  const int64_t listed = CElementIndex::kBlockSlots - 2;
  for (int64_t i = 0; i < listed; ++i) ASSERT_TRUE(Stage(store, i * 188));
  ASSERT_TRUE(store.Publish());
  ASSERT_EQ(store.Count(), listed);

  // Four in order, the last two in the next block of slots, then one that
  // goes between the first and the second of them.
  for (int64_t i = listed; i < listed + 4; ++i) ASSERT_TRUE(Stage(store, i * 188));
  ASSERT_TRUE(Stage(store, listed * 188 + 1));
  EXPECT_EQ(store.Count(), listed);
  EXPECT_EQ(store.GetElement(listed), nullptr);
  EXPECT_EQ(store.NextVisible(listed), -1);
  EXPECT_EQ(store.LastPosition(), (listed - 1) * 188);

  ASSERT_TRUE(store.Publish());
  ASSERT_EQ(store.Count(), listed + 5);
  EXPECT_EQ(store.GetElement(listed + 1)->Position(), listed * 188 + 1);
  EXPECT_EQ(store.GetElement(listed + 4)->Position(), (listed + 3) * 188);
  for (int64_t i = 1; i < store.Count(); ++i)
    ASSERT_LT(store.GetElement(i - 1)->Position(), store.GetElement(i)->Position()) << i;
  EXPECT_EQ(store.LastPosition(), listed * 188 + 1);
}

}  // namespace
