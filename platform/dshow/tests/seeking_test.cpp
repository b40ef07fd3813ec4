/*
 * Checks how CSourceSeeking changes its start, stop and rate, and which hook it calls for each
 * change. A subclass with known initial values records hook names in order, so a test can compare
 * both the resulting positions and the call sequence. A table drives the positioning flags,
 * accepted and refused, while separate tests cover null pointers, time formats, capabilities, rate
 * and preroll.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dshow/errors.h"
#include "platform/dshow/guids.h"
#include "platform/dshow/seeking.h"

namespace {

class LoggingSeeking : public CSourceSeeking {
 public:
  LoggingSeeking() : CSourceSeeking("LoggingSeeking", nullptr, nullptr, &lock_) {
    // The table's expected values are worked out from this state: start at 10 s, stop and duration
    // at 100 s. Changing a number here means recalculating the cases.
    m_rtDuration = 100 * UNITS;
    m_rtStart = 10 * UNITS;
    m_rtStop = 100 * UNITS;
  }
  std::vector<std::string> calls;

 protected:
  HRESULT ChangeStart() override {
    calls.push_back("ChangeStart");
    return S_OK;
  }
  HRESULT ChangeStop() override {
    calls.push_back("ChangeStop");
    return S_OK;
  }
  HRESULT ChangeRate() override {
    calls.push_back("ChangeRate");
    return S_OK;
  }

 private:
  CCritSec lock_;
};

struct PositionCase {
  const char* name;
  DWORD currentFlags, stopFlags;
  LONGLONG current, stop;
  HRESULT expected;
  // What GetPositions must report afterwards; a refused call expects the initial 10 s and 100 s.
  LONGLONG startAfter, stopAfter;
  std::vector<std::string> calls;
};

class SourceSeekingPositions : public testing::TestWithParam<PositionCase> {};

TEST_P(SourceSeekingPositions, FollowThePositioningBitsAndCallTheHooks) {
  const PositionCase& c = GetParam();
  LoggingSeeking seeking;
  // SetPositions takes pointers it may write through, so it gets copies and the case stays
  // constant.
  LONGLONG current = c.current, stop = c.stop;
  EXPECT_EQ(seeking.SetPositions(&current, c.currentFlags, &stop, c.stopFlags), c.expected);
  LONGLONG start = 0, end = 0;
  seeking.GetPositions(&start, &end);
  EXPECT_EQ(start, c.startAfter);
  EXPECT_EQ(end, c.stopAfter);
  EXPECT_EQ(seeking.calls, c.calls);
  // Write-back is checked only when it was requested. ReturnTimeWritesBack passes in 1 s and must
  // find 10 + 1 = 11 s in the same variable.
  if (c.currentFlags & AM_SEEKING_ReturnTime) {
    EXPECT_EQ(current, c.startAfter);
  }
}

// Lets the table be read in seconds. A relative start of 5 from 10 gives 15; an incremental stop
// of 3 counts from the new start of 20, not the old 10, and gives 23.
constexpr LONGLONG S = UNITS;
INSTANTIATE_TEST_SUITE_P(
    Cases, SourceSeekingPositions,
    testing::Values(
        PositionCase{"AbsoluteStartOnly", AM_SEEKING_AbsolutePositioning, 0, 5 * S, 0, S_OK, 5 * S, 100 * S,
                     {"ChangeStart"}},
        PositionCase{"RelativeStart", AM_SEEKING_RelativePositioning, 0, 5 * S, 0, S_OK, 15 * S, 100 * S,
                     {"ChangeStart"}},
        PositionCase{"StopBeforeStart", AM_SEEKING_AbsolutePositioning, AM_SEEKING_AbsolutePositioning, 5 * S,
                     50 * S, S_OK, 5 * S, 50 * S, {"ChangeStop", "ChangeStart"}},
        PositionCase{"IncrementalStopCountsFromTheNewStart", AM_SEEKING_AbsolutePositioning,
                     AM_SEEKING_IncrementalPositioning, 20 * S, 3 * S, S_OK, 20 * S, 23 * S,
                     {"ChangeStop", "ChangeStart"}},
        PositionCase{"ReturnTimeWritesBack", AM_SEEKING_RelativePositioning | AM_SEEKING_ReturnTime, 0, 1 * S, 0,
                     S_OK, 11 * S, 100 * S, {"ChangeStart"}},
        PositionCase{"NothingPositioned", AM_SEEKING_NoPositioning, AM_SEEKING_NoPositioning, 0, 0, S_OK, 10 * S,
                     100 * S, {}},
        PositionCase{"IncrementalStartRefused", AM_SEEKING_IncrementalPositioning, 0, S, 0, E_INVALIDARG, 10 * S,
                     100 * S, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SourceSeeking, NullPositionsTheFlagsAskForAreRefused) {
  LoggingSeeking seeking;
  LONGLONG v = 0;
  EXPECT_EQ(seeking.SetPositions(nullptr, AM_SEEKING_AbsolutePositioning, &v, 0), E_POINTER);
  EXPECT_EQ(seeking.SetPositions(&v, 0, nullptr, AM_SEEKING_AbsolutePositioning), E_POINTER);
  // With both flags zero no position is asked for, so null pointers are accepted.
  EXPECT_EQ(seeking.SetPositions(nullptr, 0, nullptr, 0), S_OK);
  EXPECT_TRUE(seeking.calls.empty());
}

TEST(SourceSeeking, MediaTimeOnlyAndRateGoesToItsHook) {
  LoggingSeeking seeking;
  EXPECT_EQ(seeking.IsFormatSupported(&TIME_FORMAT_MEDIA_TIME), S_OK);
  EXPECT_EQ(seeking.IsFormatSupported(&TIME_FORMAT_FRAME), S_FALSE);
  EXPECT_EQ(seeking.SetTimeFormat(&TIME_FORMAT_FRAME), E_INVALIDARG);
  LONGLONG out = 0;
  // A null format stands for the current one, media time, so the value passes through unchanged.
  EXPECT_EQ(seeking.ConvertTimeFormat(&out, nullptr, 7, &TIME_FORMAT_MEDIA_TIME), S_OK);
  EXPECT_EQ(out, 7);
  EXPECT_EQ(seeking.ConvertTimeFormat(&out, &TIME_FORMAT_FRAME, 7, nullptr), E_INVALIDARG);
  // 0x100 lies outside the capability bits, so the answer is S_FALSE and the mask comes back with
  // just the supported bit.
  DWORD caps = AM_SEEKING_CanSeekAbsolute | 0x100;
  EXPECT_EQ(seeking.CheckCapabilities(&caps), S_FALSE);
  EXPECT_EQ(caps, DWORD(AM_SEEKING_CanSeekAbsolute));
  EXPECT_EQ(seeking.SetRate(2.0), S_OK);
  double rate = 0;
  seeking.GetRate(&rate);
  EXPECT_EQ(rate, 2.0);
  EXPECT_EQ(seeking.calls, std::vector<std::string>{"ChangeRate"});
  LONGLONG preroll = 1;
  EXPECT_EQ(seeking.GetPreroll(&preroll), S_OK);
  EXPECT_EQ(preroll, 0);
}

}  // namespace
