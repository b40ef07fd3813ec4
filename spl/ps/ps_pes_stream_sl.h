#pragma once
// A PES stream whose packets each carry one MPEG-4 sync-layer (SL) packet
// (ISO/IEC 14496-1 10.2.2): the SL packet header is read with the stream's
// SLConfigDescriptor and the payload is announced from the end of that
// header on, so the codec's parser sees the access unit alone.
//
// An SL header cut by the end of the packet's first piece is completed from
// the next pieces before it is read. A packet whose SL header does not parse
// announces no payload of its own; its bytes are still handed on from the
// header's first byte, for the codec's parser to find its units or reject
// them.

#include <cstdint>
#include <memory>

#include "spl/mpeg4sys/mpeg4_descriptor_sl_config.h"
#include "spl/mpeg4sys/mpeg4_hdr_sync_layer.h"
#include "spl/mpeg4sys/mpeg4_sl_header_reader.h"
#include "spl/ps/ps_pes_stream.h"

namespace SPL_PS {

class PSPESStreamSL : public PSPESStream {
 public:
  // The longest SL packet header the configurations read here lay out
  // (seven flags, padding bits, two 16-bit numbers, three 64-bit clocks and
  // two 32-bit fields, with their flags), rounded up.
  static constexpr uint32_t kMaxSLHeaderBytes = 48;

  using PSPESStream::PSPESStream;

  bool OnPesPacket(SPL::BaseEventParser<PSPesPacket>* event, SPL::EventResult* result) override;
  // Inline: a final stream class built on this one binds the whole path of
  // a payload piece, down to its codec's processor, in one call.
  bool OnData(int64_t offset, const uint8_t* data, uint32_t size, SPL::EventResult* result, bool first) override {
    if (!pending_) return TakePiece(offset, data, size, result, first);
    return OnDataAfterCutHeader(offset, data, size, result, first);
  }
  void Reset() override {
    pendingSize_ = 0;
    pending_ = false;
    PSPESStream::Reset();
  }

  void SetSLConfig(const SPL_MPEG4::MPEG4DescriptorSLConfig& sl) { slHeaders_ = SPL_MPEG4::MPEG4SLHeaderReader(sl); }
  const SPL_MPEG4::MPEG4DescriptorSLConfig& GetSLConfig() const { return slHeaders_.GetConfig(); }
  // The SL header of the last packet (valid when it parsed).
  const SPL_MPEG4::MPEG4HdrSyncLayer& GetSyncLayer() const { return syncLayer_; }

 protected:
  // Whether the packet's SL header is cut and waits for the next pieces
  // (which then complete it, not payload).
  bool IsHeaderCut() const { return pending_; }

 private:
  // A piece while the SL header is cut: completes it.
  bool OnDataAfterCutHeader(int64_t offset, const uint8_t* data, uint32_t size, SPL::EventResult* result,
                            bool first);
  // Adds a piece to the SL header being completed; announces the payload
  // after it once it parses.
  void Complete(int64_t offset, const uint8_t* data, uint32_t size, bool first);

  SPL_MPEG4::MPEG4SLHeaderReader slHeaders_;
  SPL_MPEG4::MPEG4HdrSyncLayer syncLayer_;
  // The start of an SL header cut by a piece boundary.
  uint8_t header_[kMaxSLHeaderBytes];
  uint32_t pendingSize_ = 0;
  bool pending_ = false;
};

}  // namespace SPL_PS
