#pragma once
// recovery_point() of an SEI record: where decoding may start cleanly.

#include <array>

#include "mainprog/views/avc/sei_payload_dumper.h"

class SeiRecoveryPointDumper : public SeiPayloadDumper {
 public:
  void Build(TreeHandle parent, int index) override;
  void Update(const avc_records::AvcSeiRecord& record, std::span<const avc_records::AvcSpsRecord> spsTable) override;

 private:
  std::array<TreeHandle, 4> items_{};
};
