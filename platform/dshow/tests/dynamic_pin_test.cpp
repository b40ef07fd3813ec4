/*
 * Tests how a dynamic output pin blocks and unblocks the threads that want to use it. FlowFilter
 * is the smallest filter that can own such a pin. The table-driven cases walk through the block
 * states on one thread, while the two wait tests use a second thread to show that a use waits for
 * a blocked pin and that a block waits for an open use.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/dshow/dynamic_pin.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/filter.h"
#include "tests/dshow/bounded_wait.h"
#include "tests/dshow/flow_control_cases.h"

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
  // The AddRef gives the creator its reference, which the tests hand over to a ComPtr with Attach.
  FlowFilter() : CBaseFilter("FlowFilter", nullptr, &lock_, GUID_NULL), pin(this, &lock_) { AddRef(); }
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &pin : nullptr; }
  // Has to stay above pin, which is given its address: members are built in this order and
  // destroyed in reverse.
  CCritSec lock_;
  FlowPin pin;
};

class PinFlowControl : public testing::TestWithParam<dshow_test::FlowCase> {};

TEST_P(PinFlowControl, MovesThroughTheBlockStatesWithTheirCodes) {
  ComPtr<FlowFilter> filter;
  filter.Attach(new FlowFilter);
  dshow_test::RunFlowCase(filter->pin, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, PinFlowControl, testing::ValuesIn(dshow_test::FlowControlCases()),
                         dshow_test::FlowCaseName);

TEST(PinFlowControlWaits, UseWaitsWhileBlockedUntilUnblockOrStop) {
  ComPtr<FlowFilter> filter;
  filter.Attach(new FlowFilter);
  CDynamicOutputPin& pin = filter->pin;
  Event stop(true);
  // Hands the pin the stop event, the second way out of a wait besides unblocking.
  pin.SetConfigInfo(nullptr, &stop);
  ASSERT_EQ(pin.Block(AM_PIN_FLOW_CONTROL_BLOCK, nullptr), S_OK);  // no use open: returns blocked

  std::atomic<HRESULT> result{kPending};
  std::thread user([&] { result = pin.StartUsingOutputPin(); });
  // Gives the thread time to reach its wait. If it starts late, the result is still kPending, so
  // slowness cannot fail the check.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(result, kPending);
  ASSERT_EQ(pin.Block(0, nullptr), S_OK);
  user.join();
  EXPECT_EQ(result, S_OK);
  // Ends the use the thread opened. Without it the next Block, which has no event to signal and so
  // waits, would hang on this thread.
  pin.StopUsingOutputPin();

  ASSERT_EQ(pin.Block(AM_PIN_FLOW_CONTROL_BLOCK, nullptr), S_OK);
  result = kPending;
  std::thread stopped([&] { result = pin.StartUsingOutputPin(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  stop.Set();
  ASSERT_TRUE(BoundedWait([&] { return result != kPending; }, 1000));
  stopped.join();
  // The wait ended without a use being opened, so no StopUsingOutputPin follows.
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
  // The pin's own kPending state, not the constant above. Waiting for it makes sure Block is under
  // way before returned is checked.
  ASSERT_TRUE(BoundedWait([&] { return pin.CurrentBlockState() == CDynamicOutputPin::kPending; }, 1000));
  EXPECT_FALSE(returned);
  pin.StopUsingOutputPin();
  blocker.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(pin.CurrentBlockState(), CDynamicOutputPin::kBlocked);
  pin.Block(0, nullptr);
}

}  // namespace
