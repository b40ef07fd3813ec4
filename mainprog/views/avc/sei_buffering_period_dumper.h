#pragma once
// buffering_period() of an SEI record: the initial CPB removal delays of
// every NAL and VCL schedule of the HRD the named sequence parameter set
// carries. A set id outside the table, or naming a set the decoder does not
// hold, shows both HRD blocks as absent.

#include <array>

#include "mainprog/views/avc/sei_payload_dumper.h"
#include "mainprog/views/tree/dynamic_lines.h"

class SeiBufferingPeriodDumper : public SeiPayloadDumper {
 public:
  void Build(TreeHandle parent, int index) override;
  void Update(const avc_records::AvcSeiRecord& record, std::span<const avc_records::AvcSpsRecord> spsTable) override;

  // The delay and offset lines of the NAL (0) or VCL (1) schedules.
  const DynamicLines& Schedules(int hrd) const { return schedules_[hrd != 0]; }

 private:
  std::array<TreeHandle, 7> items_{};
  std::array<DynamicLines, 2> schedules_{DynamicLines{"}"}, DynamicLines{"}"}};
};
