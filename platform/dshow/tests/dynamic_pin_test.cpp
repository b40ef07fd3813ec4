#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/dshow/dynamic_pin.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/filter.h"
#include "tests/dshow/bounded_wait.h"

namespace {

using dshow_test::BoundedWait;

constexpr HRESULT kPending = MakeHResult(0x8000000Au);  // not yet returned

class FlowPin : public CDynamicOutputPin {
 public:
  FlowPin(CBaseFilter* f, CCritSec* lock) : CDynamicOutputPin("FlowPin", f, lock, nullptr, u"Out") {}
  HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
  HRESULT DecideBufferSize(IMemAllocator*, ALLOCATOR_PROPERTIES*) override { return S_OK; }
};

class FlowFilter : public CBaseFilter {
 public:
  FlowFilter() : CBaseFilter("FlowFilter", nullptr, &lock_, GUID_NULL), pin(this, &lock_) { AddRef(); }
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &pin : nullptr; }
  CCritSec lock_;
  FlowPin pin;
};

enum class Op { StartUse, EndUse, Block, BlockFromOtherThread, Unblock, BlockWithBadFlags, UnblockWithEvent };

struct Step {
  Op op;
  HRESULT expected;
  int stateAfter;        // 0 not blocked, 1 pending, 2 blocked
  bool eventSetAfter;    // the event of the last Block
};

struct FlowCase {
  const char* name;
  std::vector<Step> steps;
};

class PinFlowControl : public testing::TestWithParam<FlowCase> {};

TEST_P(PinFlowControl, MovesThroughTheBlockStatesWithTheirCodes) {
  ComPtr<FlowFilter> filter;
  filter.Attach(new FlowFilter);
  CDynamicOutputPin& pin = filter->pin;
  Event blocked(true);
  int n = 0;
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(n++));
    HRESULT hr = E_FAIL;
    switch (step.op) {
      case Op::StartUse: hr = pin.StartUsingOutputPin(); break;
      case Op::EndUse: pin.StopUsingOutputPin(); hr = S_OK; break;
      case Op::Block: hr = pin.Block(AM_PIN_FLOW_CONTROL_BLOCK, &blocked); break;
      case Op::BlockFromOtherThread: {
        Event other(true);
        std::thread t([&] { hr = pin.Block(AM_PIN_FLOW_CONTROL_BLOCK, &other); });
        t.join();
        break;
      }
      case Op::Unblock: hr = pin.Block(0, nullptr); break;
      case Op::BlockWithBadFlags: hr = pin.Block(2, &blocked); break;
      case Op::UnblockWithEvent: hr = pin.Block(0, &blocked); break;
    }
    EXPECT_EQ(hr, step.expected) << DescribeHResult(hr);
    EXPECT_EQ(int(pin.CurrentBlockState()), step.stateAfter);
    EXPECT_EQ(blocked.Wait(0), step.eventSetAfter);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PinFlowControl,
    testing::Values(
        FlowCase{"BlockWithoutUseBlocksAtOnce",
                 {{Op::Block, S_OK, 2, true}, {Op::Unblock, S_OK, 0, true}}},
        FlowCase{"BlockDuringUseWaitsForTheLastUseToEnd",
                 {{Op::StartUse, S_OK, 0, false},
                  {Op::StartUse, S_OK, 0, false},
                  {Op::Block, S_OK, 1, false},
                  {Op::EndUse, S_OK, 1, false},
                  {Op::EndUse, S_OK, 2, true}}},
        FlowCase{"SecondBlockOnTheBlockersThread",
                 {{Op::StartUse, S_OK, 0, false},
                  {Op::Block, S_OK, 1, false},
                  {Op::Block, VFW_E_PIN_ALREADY_BLOCKED_ON_THIS_THREAD, 1, false}}},
        FlowCase{"SecondBlockFromAnotherThread",
                 {{Op::Block, S_OK, 2, true}, {Op::BlockFromOtherThread, VFW_E_PIN_ALREADY_BLOCKED, 2, true}}},
        FlowCase{"UnblockWhenNotBlockedIsStillOk", {{Op::Unblock, S_OK, 0, false}}},
        FlowCase{"UnblockCancelsAPendingBlockAndSignalsIt",
                 {{Op::StartUse, S_OK, 0, false}, {Op::Block, S_OK, 1, false}, {Op::Unblock, S_OK, 0, true},
                  {Op::EndUse, S_OK, 0, true}}},
        FlowCase{"BadArguments",
                 {{Op::BlockWithBadFlags, E_INVALIDARG, 0, false}, {Op::UnblockWithEvent, E_INVALIDARG, 0, false}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PinFlowControlWaits, UseWaitsWhileBlockedUntilUnblockOrStop) {
  ComPtr<FlowFilter> filter;
  filter.Attach(new FlowFilter);
  CDynamicOutputPin& pin = filter->pin;
  Event stop(true);
  pin.SetConfigInfo(nullptr, &stop);
  ASSERT_EQ(pin.Block(AM_PIN_FLOW_CONTROL_BLOCK, nullptr), S_OK);  // no use open: returns blocked

  std::atomic<HRESULT> result{kPending};
  std::thread user([&] { result = pin.StartUsingOutputPin(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(result, kPending);
  ASSERT_EQ(pin.Block(0, nullptr), S_OK);
  user.join();
  EXPECT_EQ(result, S_OK);
  pin.StopUsingOutputPin();

  ASSERT_EQ(pin.Block(AM_PIN_FLOW_CONTROL_BLOCK, nullptr), S_OK);
  result = kPending;
  std::thread stopped([&] { result = pin.StartUsingOutputPin(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  stop.Set();
  ASSERT_TRUE(BoundedWait([&] { return result != kPending; }, 1000));
  stopped.join();
  EXPECT_EQ(result, VFW_E_STATE_CHANGED);
}

TEST(PinFlowControlWaits, SynchronousBlockReturnsWhenTheLastUseEnds) {
  ComPtr<FlowFilter> filter;
  filter.Attach(new FlowFilter);
  CDynamicOutputPin& pin = filter->pin;
  ASSERT_EQ(pin.StartUsingOutputPin(), S_OK);
  std::atomic<bool> returned{false};
  std::thread blocker([&] {
    EXPECT_EQ(pin.Block(AM_PIN_FLOW_CONTROL_BLOCK, nullptr), S_OK);
    returned = true;
  });
  ASSERT_TRUE(BoundedWait([&] { return pin.CurrentBlockState() == CDynamicOutputPin::kPending; }, 1000));
  EXPECT_FALSE(returned);
  pin.StopUsingOutputPin();
  blocker.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(pin.CurrentBlockState(), CDynamicOutputPin::kBlocked);
  pin.Block(0, nullptr);
}

}  // namespace
