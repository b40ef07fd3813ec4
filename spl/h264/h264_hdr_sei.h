#pragma once
// sei_rbsp() (7.3.2.3), NAL unit type 6: a list of SEI messages. Buffering
// period, picture timing, pan-scan, user data, recovery point, sub-sequence,
// refinement and deblocking-preference messages are read in full, each
// inside its own size; every other message is listed by its type and stepped
// over by its size.
//
// The walk needs the whole unit (its end tells where the messages stop), so
// the size given must be the unit's own.

#include <cstdint>
#include <vector>

#include "spl/h264/h264_nal_header.h"
#include "spl/h264/h264_parameter_sets.h"
#include "spl/h264/h264_sei_buffering_period.h"
#include "spl/h264/h264_sei_pan_scan_rect.h"
#include "spl/h264/h264_sei_pic_timing.h"
#include "spl/h264/h264_sei_recovery_point.h"
#include "spl/h264/h264_sei_refinement.h"
#include "spl/h264/h264_sei_sub_seq.h"
#include "spl/h264/h264_sei_user_data.h"

namespace SPL_H264 {

enum E_H264SeiPayloadType : uint32_t {
  SeiBufferingPeriod = 0,
  SeiPicTiming = 1,
  SeiPanScanRect = 2,
  SeiUserDataRegistered = 4,
  SeiUserDataUnregistered = 5,
  SeiRecoveryPoint = 6,
  SeiSubSeqInfo = 10,
  SeiSubSeqLayerCharacteristics = 11,
  SeiRefinementStart = 16,
  SeiRefinementEnd = 17,
  SeiDeblockingPreference = 20,
};

// Payload type names 0..18 as the analyser shows them.
inline constexpr const char* kSeiPayloadTypeNames[19] = {
    "BUFFERING_PERIOD",
    "PIC_TIMING",
    "H264_SEI_PT_PAN_SCAN_RECT",
    "H264_SEI_PT_FILLER_PAYLOAD",
    "H264_SEI_PT_USER_DATA_REGISTERED_ITU_T_T35",
    "H264_SEI_PT_USER_DATA_UNREGISTERED",
    "H264_SEI_PT_RECOVERY_POINT",
    "H264_SEI_PT_DEC_REF_PIC_MARKING_REPETITION",
    "H264_SEI_PT_SPARE_PIC",
    "H264_SEI_PT_SCENE_INFO",
    "H264_SEI_PT_SUB_SEQ_INFO",
    "H264_SEI_PT_SUB_SEQ_LAYER_CHARACTERISTICS",
    "H264_SEI_PT_SEQ_CHARACTERISTICS",
    "H264_SEI_PT_FULL_FRAME_FREEZE",
    "H264_SEI_PT_FULL_FRAME_FREEZE_RELEASE",
    "H264_SEI_PT_FULL_FRAME_SNAPSHOT",
    "H264_SEI_PT_PROGRESSIVE_REFINEMENT_SEGMENT_START",
    "H264_SEI_PT_PROGRESSIVE_REFINEMENT_SEGMENT_END",
    "H264_SEI_PT_MOTION_CONSTRAINED_SLICE_GROUP_SET",
};

struct H264SeiMessage {
  uint32_t payloadType = 0;
  uint32_t payloadSize = 0;  // bytes
};

class H264HdrSEI : public H264NalHeader {
 public:
  void Reset() override;
  // SEI messages need the parameter sets: use ParseInContext.
  bool Parse(const uint8_t* data, uint32_t size) override {
    (void)data, (void)size;
    Reset();
    return false;
  }
  // The unit at data, behind its start code, read with the sets a stream
  // has sent (a buffering period names its SPS; a picture timing message is
  // read with the SPS of the buffering period before it in the unit, else
  // with the active one).
  bool ParseInContext(const uint8_t* data, uint32_t size, const H264ParameterSets& sets) {
    return ParseAfterStartCode(*this, data, size, sets);
  }
  bool ParseNal(const uint8_t* nal, uint32_t size, const H264ParameterSets& sets);

  // The unit holds a message of this type that was read.
  bool HasPayloadType(uint32_t type) const;

  // Every message in unit order, by type and size. A buffering period or
  // picture timing message that cannot be read (no SPS for it, values out of
  // range, a payload longer than its size) is left out; a message of the
  // other kinds read below is listed, and its member stays absent.
  std::vector<H264SeiMessage> messages;
  // The last of each kind in the unit; `present` is 0 without one that
  // could be read.
  H264SeiBufferingPeriod buffering_period;
  H264SeiPicTiming pic_timing;
  H264SeiPanScanRect pan_scan_rect;
  H264SeiUserDataRegistered user_data_registered;
  // x264 and others send several; each is kept, in unit order.
  std::vector<H264SeiUserDataUnregistered> user_data_unregistered;
  H264SeiRecoveryPoint recovery_point;
  H264SeiSubSeqInfo sub_seq_info;
  H264SeiSubSeqLayerCharacteristics sub_seq_layer_characteristics;
  H264SeiRefinementStart refinement_start;
  H264SeiRefinementEnd refinement_end;
  H264SeiDeblockingPreference deblocking_preference;

 private:
  // Reads a message of the kinds beside the timing ones into its member;
  // false when it cannot be read.
  bool ReadOtherPayload(uint32_t type, uint32_t size, H264BitstreamReader& payload, uint64_t end);
};

}  // namespace SPL_H264
