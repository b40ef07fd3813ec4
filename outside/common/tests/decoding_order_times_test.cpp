// Times in decoding order handed to pictures in display order.

#include <gtest/gtest.h>

#include <iterator>

#include "outside/common/decoding_order_times.h"

namespace outside {
namespace {

UnitStamp Frame(int64_t n, bool discontinuity = false) {
  UnitStamp s;
  s.hasStart = s.hasStop = true;
  s.start = n * 10;
  s.stop = n * 10 + 10;
  s.discontinuity = discontinuity;
  return s;
}

// Two pictures held back: I0 P3 B1 B2 P6 B4 B5 in, I0 B1 B2 P3 B4 B5 P6 out.
TEST(DecodingOrderTimes, PicturesTakeTheEarliestTimeLeftAndKeepTheirFlags) {
  DecodingOrderTimes times;
  times.Add(Frame(0, true));
  times.Add(Frame(1));
  times.Add(Frame(2));
  const UnitStamp first = times.Take(Frame(0, true), 2);  // I0
  EXPECT_EQ(first.start, 0);
  EXPECT_EQ(first.stop, 10);
  EXPECT_TRUE(first.discontinuity);
  times.Add(Frame(3));
  EXPECT_EQ(times.Take(Frame(2), 2).start, 10);  // B1, from the third sample
  times.Add(Frame(4));
  EXPECT_EQ(times.Take(Frame(3), 2).start, 20);  // B2
  times.Add(Frame(5));
  const UnitStamp p3 = times.Take(Frame(1), 2);
  EXPECT_EQ(p3.start, 30);
  EXPECT_FALSE(p3.discontinuity);
  // The end of the stream drains the rest in order.
  EXPECT_EQ(times.Take(Frame(5), 2).start, 40);
  EXPECT_EQ(times.Take(Frame(4), 2).start, 50);
}

TEST(DecodingOrderTimes, ATimeLeftByAPictureNeverShownIsDropped) {
  DecodingOrderTimes times;
  for (int n = 0; n < 3; ++n) times.Add(Frame(n));
  EXPECT_EQ(times.Take(Frame(0), 2).start, 0);
  times.Add(Frame(3));
  EXPECT_EQ(times.Take(Frame(1), 2).start, 10);
  // The picture of sample 2 never comes out; the decoder still holds two.
  times.Add(Frame(4));
  times.Add(Frame(5));
  EXPECT_EQ(times.Take(Frame(3), 2).start, 30);
  times.Add(Frame(6));
  EXPECT_EQ(times.Take(Frame(4), 2).start, 40);
}

// Chunk slots with two empty ones (2 and 7), two pictures held back: the
// chunks' stamps run two pictures behind the display, so each picture
// takes the slot two frames before the newest sample's (the one whose
// decoding let it out), and the drained ones the slots after that: the
// empty chunk at 7 is the frame missing between the pictures at 4 and 6.
TEST(DecodingOrderTimes, SlotsWithDroppedFramesGoToThePicturesAroundTheGap) {
  DecodingOrderTimes times;
  times.SetTimesAreSlots(true);
  const int64_t chunks[] = {0, 1, 3, 4, 5, 6, 8, 9};
  const int64_t shown[] = {1, 2, 3, 4, 6, 7, 8, 9};
  size_t out = 0;
  for (size_t i = 0; i < std::size(chunks); ++i) {
    times.Add(Frame(chunks[i]));
    if (i < 2) continue;
    const UnitStamp s = times.Take(Frame(0), 2);
    EXPECT_EQ(s.start, shown[out] * 10) << "picture " << out;
    EXPECT_EQ(s.stop, shown[out] * 10 + 10) << "picture " << out;
    ++out;
  }
  for (; out < std::size(shown); ++out) EXPECT_EQ(times.Take(Frame(0), 2).start, shown[out] * 10) << "picture " << out;
}

TEST(DecodingOrderTimes, SlotsWithoutGapsAreTakenInOrder) {
  DecodingOrderTimes slots, plain;
  slots.SetTimesAreSlots(true);
  for (int n = 0; n < 6; ++n) {
    slots.Add(Frame(n));
    plain.Add(Frame(n));
    if (n >= 1) {
      EXPECT_EQ(slots.Take(Frame(0), 1).start, plain.Take(Frame(0), 1).start);
    }
  }
  // Times that are no slots (stopping where they start) are taken as they are.
  DecodingOrderTimes untimed;
  untimed.SetTimesAreSlots(true);
  UnitStamp a = Frame(0), b = Frame(5);
  a.hasStop = b.hasStop = false;
  untimed.Add(a);
  untimed.Add(b);
  EXPECT_EQ(untimed.Take(Frame(0), 1).start, 0);
}

TEST(DecodingOrderTimes, UntimedPicturesKeepTheirStamp) {
  DecodingOrderTimes times;
  times.Add(UnitStamp{});
  UnitStamp untimed;
  untimed.preroll = true;
  const UnitStamp out = times.Take(untimed, 0);
  EXPECT_FALSE(out.hasStart);
  EXPECT_TRUE(out.preroll);
  times.Clear();
  EXPECT_EQ(times.Take(Frame(7), 0).start, 70);  // nothing left: its own
}

}  // namespace
}  // namespace outside
