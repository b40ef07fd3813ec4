#pragma once
// pic_timing() of an SEI record: the CPB and DPB delays, pic_struct and one
// clock-timestamp group per NumClockTS. What the message carries depends on
// the VUI of the sequence parameter set the record names; an id outside the
// table, or naming a set the decoder does not hold, shows every branch as
// absent.

#include <array>
#include <vector>

#include "mainprog/views/avc/sei_payload_dumper.h"

// NumClockTS of pic_struct: 1, 1, 1, 2, 2, 3, 3, 2, 3 for 0..8, else 0.
int AvcNumClockTs(int picStruct);

class SeiPicTimingDumper : public SeiPayloadDumper {
 public:
  void Build(TreeHandle parent, int index) override;
  void Update(const avc_records::AvcSeiRecord& record, std::span<const avc_records::AvcSpsRecord> spsTable) override;

  int ClockGroups() const { return static_cast<int>(clocks_.size()); }

 private:
  // The lines of one clock timestamp: its flag, its condition and the
  // lines under the condition.
  struct Clock {
    TreeHandle flag = kTreeRoot;
    TreeHandle condition = kTreeRoot;
    std::array<TreeHandle, 27> lines{};
  };

  // Makes or removes clock-timestamp groups until there are `count`, the
  // loop's "}" kept last.
  void ResizeClocks(int count);

  std::array<TreeHandle, 8> items_{};
  std::vector<Clock> clocks_;
  TreeHandle loopClosing_ = kTreeRoot;
};
