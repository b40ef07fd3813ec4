#pragma once
// The block states and codes every IPinFlowControl output pin goes through
// (the graph's dynamic output pin and the decoder's output alike), as one
// table of cases that each pin's tests run against their own pin.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/com/event.h"
#include "platform/dshow/dynamic_pin.h"
#include "platform/dshow/errors.h"

namespace dshow_test {

enum class FlowOp { StartUse, EndUse, Block, BlockFromOtherThread, Unblock, BlockWithBadFlags, UnblockWithEvent };

struct FlowStep {
  FlowOp op;
  HRESULT expected;
  int stateAfter;      // 0 not blocked, 1 pending, 2 blocked
  bool eventSetAfter;  // the event of the last Block
};

struct FlowCase {
  const char* name;
  std::vector<FlowStep> steps;
};

inline std::vector<FlowCase> FlowControlCases() {
  using Op = FlowOp;
  return {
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
          {{Op::BlockWithBadFlags, E_INVALIDARG, 0, false}, {Op::UnblockWithEvent, E_INVALIDARG, 0, false}}}
  };
}

inline std::string FlowCaseName(const testing::TestParamInfo<FlowCase>& info) { return info.param.name; }

// Runs the steps of `c` on `pin`, checking each answer, state and event.
inline void RunFlowCase(CDynamicOutputPin& pin, const FlowCase& c) {
  Event blocked(true);
  int n = 0;
  for (const FlowStep& step : c.steps) {
    SCOPED_TRACE("step " + std::to_string(n++));
    HRESULT hr = E_FAIL;
    switch (step.op) {
      case FlowOp::StartUse: hr = pin.StartUsingOutputPin(); break;
      case FlowOp::EndUse: pin.StopUsingOutputPin(); hr = S_OK; break;
      case FlowOp::Block: hr = pin.Block(AM_PIN_FLOW_CONTROL_BLOCK, &blocked); break;
      case FlowOp::BlockFromOtherThread: {
        Event other(true);
        std::thread t([&] { hr = pin.Block(AM_PIN_FLOW_CONTROL_BLOCK, &other); });
        t.join();
        break;
      }
      case FlowOp::Unblock: hr = pin.Block(0, nullptr); break;
      case FlowOp::BlockWithBadFlags: hr = pin.Block(2, &blocked); break;
      case FlowOp::UnblockWithEvent: hr = pin.Block(0, &blocked); break;
    }
    EXPECT_EQ(hr, step.expected) << DescribeHResult(hr);
    EXPECT_EQ(int(pin.CurrentBlockState()), step.stateAfter);
    EXPECT_EQ(blocked.Wait(0), step.eventSetAfter);
  }
}

}  // namespace dshow_test
