#pragma once
// pan_scan_rect() of an SEI record: up to three display rectangles, four
// offset lines each, while the message does not cancel the previous one.

#include <array>

#include "mainprog/views/avc/sei_payload_dumper.h"
#include "mainprog/views/tree/dynamic_lines.h"

class SeiPanScanRectDumper : public SeiPayloadDumper {
 public:
  void Build(TreeHandle parent, int index) override;
  void Update(const avc_records::AvcSeiRecord& record, std::span<const avc_records::AvcSpsRecord> spsTable) override;

  const DynamicLines& Rectangles() const { return rectangles_; }

 private:
  std::array<TreeHandle, 7> items_{};
  DynamicLines rectangles_{"}"};
};
