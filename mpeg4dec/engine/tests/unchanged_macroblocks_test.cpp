// The tracker that lets a copied macroblock's copy be left out: only where
// the target store already holds, for certain, the samples the copy would
// write.
#include <gtest/gtest.h>

#include <array>

#include "mpeg4dec/engine/vop/unchanged_macroblocks.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

constexpr size_t kMb = 1;  // the macroblock the cases follow, in a 2x1 grid

class UnchangedMacroblocksTest : public testing::Test {
 protected:
  void SetUp() override {
    for (FrameStore& s : stores_) ASSERT_TRUE(AllocateFrameStore(s, 32, 16, nullptr));
    tracker_.EnsureGrid(2, 1);
  }
  // A reference picture decoded into `target` from `reference`, copying
  // macroblock kMb or not; returns whether the copy could be left out.
  bool Reference(int target, int reference, bool copied, bool complete = true) {
    tracker_.BeginReference(stores_[target], stores_[reference]);
    const bool held = tracker_.TargetHolds(kMb);
    if (copied) tracker_.Copied(kMb);
    tracker_.End(stores_[target], complete);
    return held;
  }
  // A B picture decoded into `target`, copying macroblock kMb from
  // `pastReference` or not.
  bool Bidirectional(int target, int pastReference, bool copied, bool complete = true) {
    tracker_.BeginBidirectional(stores_[target], stores_[pastReference]);
    const bool held = tracker_.TargetHolds(kMb);
    if (copied) tracker_.Copied(kMb);
    tracker_.End(stores_[target], complete);
    return held;
  }

  std::array<FrameStore, 4> stores_;
  UnchangedMacroblocks tracker_;
};

TEST_F(UnchangedMacroblocksTest, AStoreHoldingAnEarlierReferenceKeepsAMacroblockCopiedEverSince) {
  Reference(0, 1, false);                // I into store 0
  EXPECT_FALSE(Reference(1, 0, true));   // store 1 held nothing known
  EXPECT_TRUE(Reference(0, 1, true));    // store 0 holds the I picture, copied unchanged since
  EXPECT_TRUE(Reference(1, 0, true));
}

TEST_F(UnchangedMacroblocksTest, AMacroblockChangedSinceTheTargetsPictureIsCopied) {
  Reference(0, 1, false);
  Reference(1, 0, false);               // changed in the P picture in store 1
  EXPECT_FALSE(Reference(0, 1, true));  // store 0's picture predates the change
  EXPECT_TRUE(Reference(1, 0, true));   // store 1 holds the changed samples, copied unchanged since
  EXPECT_TRUE(Reference(0, 1, true));
}

TEST_F(UnchangedMacroblocksTest, AReferenceThatDoesNotHoldTheLastPictureBreaksTheChain) {
  Reference(0, 1, false);
  Reference(1, 0, true);
  // Predicting from store 0 (not the last picture, store 1): the copies take
  // other samples, and nothing copied in it counts as unchanged.
  EXPECT_FALSE(Reference(2, 0, true));
  EXPECT_FALSE(Reference(1, 2, true));
  EXPECT_FALSE(Reference(0, 1, true));
}

TEST_F(UnchangedMacroblocksTest, AnUnfinishedOrIncompletePictureEndsWhatIsKnown) {
  Reference(0, 1, false);
  Reference(1, 0, true);
  EXPECT_TRUE(Reference(0, 1, true, /*complete=*/false));
  EXPECT_FALSE(Reference(1, 0, true));
  Reference(0, 1, true);
  tracker_.BeginReference(stores_[1], stores_[0]);  // never ended
  EXPECT_FALSE(Reference(2, 1, true));
  EXPECT_FALSE(Reference(0, 2, true));
}

TEST_F(UnchangedMacroblocksTest, AStoreThatTookAnotherPictureIsForgotten) {
  Reference(0, 1, false);
  Reference(1, 0, true);
  Bidirectional(0, 1, false);  // a B picture into store 0
  EXPECT_FALSE(Reference(0, 1, true));
  EXPECT_TRUE(Reference(1, 0, true));
}

TEST_F(UnchangedMacroblocksTest, ABStoreKeepsAMacroblockCopiedFromAReferenceWithTheSameSamples) {
  Reference(0, 1, false);                    // I: picture 1 in store 0
  Reference(1, 0, true);                     // P: picture 2 in store 1, copied
  EXPECT_FALSE(Bidirectional(2, 0, true));   // store 2 held no B picture
  EXPECT_TRUE(Reference(0, 1, true));        // picture 3 in store 0
  EXPECT_TRUE(Bidirectional(2, 1, true));    // copied from picture 1 before, from picture 2 now: the same
  EXPECT_TRUE(Bidirectional(2, 1, true, /*complete=*/false));
  EXPECT_FALSE(Bidirectional(2, 1, true));   // the incomplete one left nothing known
  Bidirectional(2, 1, true);
  // Picture 4 changes the macroblock: what is known runs from it on, so
  // pictures 2 and 3 no longer count as the same.
  Reference(1, 0, false);
  EXPECT_FALSE(Bidirectional(2, 0, true));   // copied from picture 2 before, from picture 3 now
  EXPECT_FALSE(Bidirectional(2, 1, true));   // from picture 3 before, from picture 4 now
  EXPECT_FALSE(Bidirectional(3, 0, true));   // store 3 never held a B picture
}

TEST_F(UnchangedMacroblocksTest, ANewGridForgetsEverything) {
  Reference(0, 1, false);
  Reference(1, 0, true);
  tracker_.EnsureGrid(1, 2);
  EXPECT_FALSE(Reference(0, 1, true));
  tracker_.EnsureGrid(1, 2);
  EXPECT_FALSE(Reference(1, 0, true));
  EXPECT_TRUE(Reference(0, 1, true));
}

}  // namespace
}  // namespace mpeg4dec_test
