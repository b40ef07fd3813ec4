#pragma once
// The sub-sequence kinds of an SEI record: sub_seq_info() (where the picture
// sits in its sub-sequence) and sub_seq_layer_characteristics() (one line
// triple per layer).

#include <array>

#include "mainprog/views/avc/sei_payload_dumper.h"
#include "mainprog/views/tree/dynamic_lines.h"

class SeiSubSeqInfoDumper : public SeiPayloadDumper {
 public:
  void Build(TreeHandle parent, int index) override;
  void Update(const avc_records::AvcSeiRecord& record, std::span<const avc_records::AvcSpsRecord> spsTable) override;

 private:
  std::array<TreeHandle, 8> items_{};
};

class SeiSubSeqLayerCharacteristicsDumper : public SeiPayloadDumper {
 public:
  void Build(TreeHandle parent, int index) override;
  void Update(const avc_records::AvcSeiRecord& record, std::span<const avc_records::AvcSpsRecord> spsTable) override;

  const DynamicLines& Layers() const { return layers_; }

 private:
  std::array<TreeHandle, 2> items_{};
  DynamicLines layers_{"}"};
};
