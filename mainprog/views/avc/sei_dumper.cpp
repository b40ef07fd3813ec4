#include "mainprog/views/avc/sei_dumper.h"

SeiDumper::~SeiDumper() {
  // A cleared dumper's control may be gone by now: its payload blocks, whose
  // lines went with the dumper's, must not touch it either.
  if (!IsAttached())
    for (auto& payload : payloads_)
      if (payload) payload->SetControl(nullptr);
}

void SeiDumper::Build(TreeHandle parent, int index) {
  if (OpenBlock("sei", parent, index) == kTreeRoot) return;
  // A dumper built again starts without payload blocks; the old ones went
  // with the lines they were built under.
  for (auto& payload : payloads_) payload.reset();
  CloseBlock();
}

void SeiDumper::Update(const avc_records::AvcSeiRecord* record, std::span<const avc_records::AvcSpsRecord> spsTable) {
  if (!record || !IsAttached()) return;
  bool appended = false;
  for (int type = 0; type < kAvcSeiPayloadKinds; ++type) {
    std::unique_ptr<SeiPayloadDumper>& payload = payloads_[static_cast<size_t>(type)];
    if (!AvcSeiPayloadPresent(*record, type)) {
      payload.reset();
      continue;
    }
    if (!payload) {
      if (!appended) Remove(ClosingItem());
      appended = true;
      payload = MakeSeiPayloadDumper(type);
      payload->Attach(Control(), OpenBlockItem(), -1);
    }
    payload->Update(*record, spsTable);
  }
  // The block's "}" moves behind the blocks made now.
  if (appended) CloseBlock();
  SetLineColour(ClosingItem(), true);
}

const SeiPayloadDumper* SeiDumper::Payload(int payloadType) const {
  return payloadType >= 0 && payloadType < kAvcSeiPayloadKinds ? payloads_[static_cast<size_t>(payloadType)].get()
                                                               : nullptr;
}
