#include "spl/h264/h264_hdr_sei.h"

#include <algorithm>
#include <utility>

namespace SPL_H264 {

namespace {

// payloadType or payloadSize: 0xFF bytes adding 255 each, then a last byte.
uint64_t ReadByteRun(H264BitstreamReader& bits) {
  uint64_t value = 0;
  for (;;) {
    const uint32_t b = bits.ReadBits(8);
    value += b;
    if (b != 0xFF || bits.Failed()) return value;
  }
}

// Reads one payload with the syntax reader; true when every value was in
// range and the payload stayed inside its size.
template <class Payload, class... Context>
bool ReadPayload(Payload& payload, H264BitstreamReader& bits, uint64_t end, const Context&... context) {
  Payload read;
  H264SyntaxReader io(bits);
  read.Syntax(io, context...);
  if (!io.Ok() || bits.GetBitPosition() > end) return false;
  read.present = 1;
  payload = std::move(read);
  return true;
}

}  // namespace

void H264HdrSEI::Reset() {
  H264NalHeader::Reset();
  messages.clear();
  buffering_period = H264SeiBufferingPeriod();
  pic_timing = H264SeiPicTiming();
  pan_scan_rect = H264SeiPanScanRect();
  user_data_registered = H264SeiUserDataRegistered();
  user_data_unregistered.clear();
  recovery_point = H264SeiRecoveryPoint();
  sub_seq_info = H264SeiSubSeqInfo();
  sub_seq_layer_characteristics = H264SeiSubSeqLayerCharacteristics();
  refinement_start = H264SeiRefinementStart();
  refinement_end = H264SeiRefinementEnd();
  deblocking_preference = H264SeiDeblockingPreference();
}

bool H264HdrSEI::HasPayloadType(uint32_t type) const {
  return std::any_of(messages.begin(), messages.end(), [type](const H264SeiMessage& m) { return m.payloadType == type; });
}

bool H264HdrSEI::ReadOtherPayload(uint32_t type, uint32_t size, H264BitstreamReader& payload, uint64_t end) {
  switch (type) {
    case SeiPanScanRect: return ReadPayload(pan_scan_rect, payload, end);
    case SeiUserDataRegistered: return ReadPayload(user_data_registered, payload, end, size);
    case SeiUserDataUnregistered: {
      H264SeiUserDataUnregistered read;
      if (!ReadPayload(read, payload, end, size)) return false;
      user_data_unregistered.push_back(std::move(read));
      return true;
    }
    case SeiRecoveryPoint: return ReadPayload(recovery_point, payload, end);
    case SeiSubSeqInfo: return ReadPayload(sub_seq_info, payload, end);
    case SeiSubSeqLayerCharacteristics: return ReadPayload(sub_seq_layer_characteristics, payload, end);
    case SeiRefinementStart: return ReadPayload(refinement_start, payload, end);
    case SeiRefinementEnd: return ReadPayload(refinement_end, payload, end);
    case SeiDeblockingPreference: return ReadPayload(deblocking_preference, payload, end);
    default: return false;  // a kind listed by type and size only
  }
}

bool H264HdrSEI::ParseNal(const uint8_t* nal, uint32_t size, const H264ParameterSets& sets) {
  Reset();
  if (!ReadNalHeader(nal, size) || nal_unit_type != NalSei) return false;
  H264BitstreamReader bits = PayloadReader(nal, size);
  const int64_t stopBit = bits.FindStopBit();
  const H264HdrSeqParSet* active = sets.GetActiveSeqParSet();
  const auto spsOf = [&sets](uint32_t id) { return sets.GetSeqParSet(id); };
  do {
    const uint64_t type = ReadByteRun(bits);
    const uint64_t payloadSize = ReadByteRun(bits);
    const uint64_t start = bits.GetBitPosition();
    const uint64_t end = start + payloadSize * 8;
    // A message runs to the stop bit at most.
    if (bits.Failed() || stopBit < 0 || end > static_cast<uint64_t>(stopBit)) {
      messages.clear();
      return false;
    }
    // The payload is read on a copy, so the walk steps by the size whatever
    // the payload's parse read.
    H264BitstreamReader payload = bits;
    bool listed = true;
    if (type == SeiBufferingPeriod) {
      listed = ReadPayload(buffering_period, payload, end, spsOf);
      if (listed) active = sets.GetSeqParSet(buffering_period.seq_parameter_set_id);
    } else if (type == SeiPicTiming) {
      listed = active && ReadPayload(pic_timing, payload, end, *active);
    } else {
      // Listed whether or not it reads: its member's present flag tells.
      ReadOtherPayload(static_cast<uint32_t>(type), static_cast<uint32_t>(payloadSize), payload, end);
    }
    if (listed) messages.push_back({static_cast<uint32_t>(type), static_cast<uint32_t>(payloadSize)});
    bits.SkipBits(payloadSize * 8);
  } while (bits.MoreRbspData(stopBit));
  valid_ = !bits.Failed();
  if (!valid_) messages.clear();
  return valid_;
}

}  // namespace SPL_H264
