// Times in decoding order handed to pictures in display order.

#include <gtest/gtest.h>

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
