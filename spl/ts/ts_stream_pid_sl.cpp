#include "spl/ts/ts_stream_pid_sl.h"

#include <algorithm>
#include <memory>
#include <new>

#include "spl/aac/aac_parser.h"
#include "spl/aac/aac_parser_consumer.h"
#include "spl/aac/aac_stream.h"
#include "spl/base_stream_template.h"
#include "spl/h264/h264_parser_processor_nalu.h"
#include "spl/h264/h264_stream_descriptor.h"
#include "spl/mpeg4sys/mpeg4_descriptor_decoder_config.h"
#include "spl/parser_processor_in_place.h"
#include "spl/ps/ps_pes_stream_sl.h"
#include "spl/ts/ts_packet_hdr.h"

namespace SPL_TS {

// Final, with its OnData flattened: the usual payload piece (the cursor, the
// payload announcement, the length-prefix processor) is taken in one
// function that calls its bases' hooks directly, not through the vtable.
class SLH264Stream final : public SPL::BaseStreamTemplate<SPL_H264::H264ParserProcessorNALU, SPL_PS::PSPESStreamSL> {
 public:
  using BaseStreamTemplate::BaseStreamTemplate;

  [[gnu::flatten]] bool OnData(int64_t offset, const uint8_t* data, uint32_t size, SPL::EventResult* result,
                               bool first) override {
    if (TakeUsualPiece(offset, data, size, result, first)) return true;
    return PSPESStreamSL::OnData(offset, data, size, result, first);
  }
  // OnData's usual piece (its SL header whole, the piece within the
  // packet); false, with nothing done, for any other.
  bool TakeUsualPiece(int64_t offset, const uint8_t* data, uint32_t size, SPL::EventResult* result, bool first) {
    if (IsHeaderCut()) return false;
    const SPL::BaseEvent* piece = AnnounceUsualPiece(offset, data, size, result, first);
    if (!piece) return false;
    BaseStreamTemplate::OnPayload(*piece, false);
    return true;
  }
  // The commonest piece of all, inside a slice whose header was read from
  // its front, which the processor only counts, on a stream nobody hears
  // payload of: TakeUsualPiece's work without a call. False, with nothing
  // done, for any other.
  bool CountUsualPiece(int64_t offset, const uint8_t* data, uint32_t size, bool first) {
    if (IsHeaderCut() || !PassesContinuationWhole() || !GetProcessor().OnlyCounts(size)) return false;
    if (!SetUnheardUsualPiece(offset, data, size, first)) return false;
    GetProcessor().Count(size);
    return true;
  }
  // The bytes of the payloads from offset on that the call above would only
  // count, one after another (0: none).
  uint32_t CountableBytes(int64_t offset) {
    if (IsHeaderCut() || !PassesContinuationWhole()) return 0;
    return std::min(GetProcessor().CountableBytes(), UnheardUsualBytesFrom(offset));
  }
  // What that call does for each of count payloads of size bytes in a row,
  // in order, the last at offset, within those bytes.
  void CountRun(int64_t offset, const uint8_t* data, uint32_t size, uint32_t count) {
    SetUnheardUsualRun(offset, data, size, count);
    GetProcessor().CountRun(size, count);
  }
};

namespace {

using SLAACStream =
    SPL::BaseStreamTemplate<SPL::ParserProcessorInPlace<SPL_AAC::AACParser, SPL_AAC::AACParserConsumer, SPL_AAC::AACStream>,
                            SPL_PS::PSPESStreamSL>;

constexpr uint8_t kVideoStreamId = 0xE0;

}  // namespace

int32_t SLMappedStreamType(const SPL_MPEG4::MPEG4DescriptorES& es) {
  switch (es.decoderConfig.streamType) {
    case SPL_MPEG4::MPEG4Stream_Visual:
      return 0x1B;
    case SPL_MPEG4::MPEG4Stream_Audio:
      return 0x0F;
    default:
      return 0;
  }
}

TSStreamPIDSL::TSStreamPIDSL(uint16_t pid, uint16_t programNumber, int32_t streamType,
                             const SPL_MPEG4::MPEG4DescriptorES& es)
    : TSStreamPID(pid, programNumber, streamType, 0), es_(es), mappedStreamType_(SLMappedStreamType(es)) {}

bool TSStreamPIDSL::OnPayloadStart(int64_t offset, const uint8_t* data, uint32_t size, bool discontinuity) {
  if (!made_ && late_) MakeStream();
  if (!hasStream_) return true;
  const bool taken = TSStreamPID::OnPayloadStart(offset, data, size, discontinuity);
  if (h264_) KeepRunHint();
  return taken;
}

// Most payloads continue a video packet: they go to its stream without the
// PES container's dispatch; most of those are only counted, in a few
// instructions that need no registers saved.
bool TSStreamPIDSL::OnPayload(int64_t offset, const uint8_t* data, uint32_t size, bool discontinuity) {
  if (h264_ && data && IsOpenTo(h264_) && h264_->CountUsualPiece(offset, data, size, discontinuity)) {
    if (h264_->GetCursor().bytes_left == 0) EndPacket();
    return true;
  }
  return OnUsualPayload(offset, data, size, discontinuity);
}

// The rest, by the same path the video stream's OnData takes.
[[gnu::flatten]] bool TSStreamPIDSL::OnUsualPayload(int64_t offset, const uint8_t* data, uint32_t size,
                                                    bool discontinuity) {
  bool taken = false;
  if (h264_ && data && IsOpenTo(h264_)) {
    SPL::EventResult result;
    if (h264_->TakeUsualPiece(offset, data, size, &result, discontinuity)) {
      if (result.remaining == 0) EndPacket();
      taken = true;
    }
  }
  if (!taken) taken = OnOtherPayload(offset, data, size, discontinuity);
  if (h264_) KeepRunHint();
  return taken;
}

uint32_t TSStreamPIDSL::CountableBytes(int64_t offset) {
  return h264_ && IsOpenTo(h264_) ? h264_->CountableBytes(offset) : 0;
}

void TSStreamPIDSL::TakeCountedRun(int64_t offset, const uint8_t* data, uint32_t size, uint32_t count) {
  h264_->CountRun(offset, data, size, count);
  if (h264_->GetCursor().bytes_left == 0) EndPacket();
  KeepRunHint();
}

void TSStreamPIDSL::KeepRunHint() {
  SetMayTakeQuietRuns(h264_->GetProcessor().CountableBytes() >= kTSPacketSize - 4);
}

bool TSStreamPIDSL::OnOtherPayload(int64_t offset, const uint8_t* data, uint32_t size, bool discontinuity) {
  if (!hasStream_) return true;
  return TSStreamPID::OnPayload(offset, data, size, discontinuity);
}

bool TSStreamPIDSL::MakeStream() {
  if (made_) return hasStream_;
  made_ = true;
  const SPL::StreamID& pidId = GetStreamID();
  const SPL::StreamID id(pidId.program, kVideoStreamId, 0, pidId.pid, true);
  SPL_PS::PSPESStreamSL* stream = nullptr;
  switch (es_.decoderConfig.streamType) {
    case SPL_MPEG4::MPEG4Stream_Visual: {
      // The configuration's parameter sets detect the stream, so it gets
      // its builder, and the first slices parse with them.
      std::unique_ptr<SPL_H264::H264StreamDescriptor> probe(new (std::nothrow) SPL_H264::H264StreamDescriptor());
      if (!probe) return false;
      const auto& avc = es_.decoderConfig.decoderSpecificInfo.avc;
      probe->DetectParameterSets(avc.allSequenceParameterSets, avc.allPictureParameterSets);
      const SPL_H264::H264ParameterSets sets = probe->GetParameterSets();
      auto* h264 = new (std::nothrow) SLH264Stream(id, std::move(probe));
      if (!h264) return false;
      h264->GetProcessor().GetConsumer().PrimeParameterSets(sets);
      h264_ = h264;
      stream = h264;
      // Its payloads inside a slice read from its front are only counted:
      // runs of them are taken whole.
      SetCountsQuietRuns(true);
      break;
    }
    case SPL_MPEG4::MPEG4Stream_Audio:
      stream = new (std::nothrow) SLAACStream(id);
      break;
    default:
      return false;
  }
  if (!stream) return false;
  stream->SetSLConfig(es_.slConfig);
  GetProgramStream().OnNewStream(stream);
  hasStream_ = true;
  return true;
}

}  // namespace SPL_TS
