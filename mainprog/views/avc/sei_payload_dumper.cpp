/*
 * Maps a payload type number to its name, to its present flag in the record and to the object that
 * shows it. SeiDumper walks the types in order, asks for the flag, and calls the factory the first
 * time a kind turns up. The three functions share one numbering, 0 to 21, and each answers a type
 * outside it with an empty result instead of failing. Kinds without a class of their own get a
 * common block that has only a name.
 */
#include "mainprog/views/avc/sei_payload_dumper.h"

#include <array>

#include "mainprog/views/avc/sei_buffering_period_dumper.h"
#include "mainprog/views/avc/sei_pan_scan_rect_dumper.h"
#include "mainprog/views/avc/sei_pic_timing_dumper.h"
#include "mainprog/views/avc/sei_recovery_point_dumper.h"
#include "mainprog/views/avc/sei_sub_seq_dumpers.h"
#include "mainprog/views/avc/sei_user_data_dumper.h"

using avc_records::AvcSeiRecord;

namespace {

// The position is the payload type, so the order must agree with the cases of both switches below.
// A list that is too short still compiles and leaves empty names at its end.
constexpr std::array<std::string_view, kAvcSeiPayloadKinds> kNames = {
    "buffering_period",
    "pic_timing",
    "pan_scan_rect",
    "filler_payload",
    "user_data_registered_itu_t_t35",
    "user_data_unregistered",
    "recovery_point",
    "dec_ref_pic_marking_repetition",
    "spare_pic",
    "scene_info",
    "sub_seq_info",
    "sub_seq_layer_characteristics",
    "sub_seq_characteristics",
    "full_frame_freeze",
    "full_frame_freeze_release",
    "full_frame_snapshot",
    "progressive_refinement_segment_start",
    "progressive_refinement_segment_end",
    "motion_constrained_slice_group_set",
    "film_grain_characteristics",
    "deblocking_filter_display_preference",
    "stereo_video_info",
};

// A kind whose fields are not shown: its first line and "}".
class EmptyPayloadDumper : public SeiPayloadDumper {
 public:
  // Only a view of the name is kept, so its characters must outlive the dumper. The names passed
  // in by the factory are string literals, which last as long as the program.
  explicit EmptyPayloadDumper(std::string_view name) : name_(name) {}

  void Build(TreeHandle parent, int index) override {
    if (OpenBlock(name_, parent, index) == kTreeRoot) return;
    CloseBlock();
  }
  // Nothing in the block depends on the record, so a refresh has no work to do once Build has run.
  void Update(const AvcSeiRecord&, std::span<const avc_records::AvcSpsRecord>) override {}

 private:
  std::string_view name_;
};

}  // namespace

std::string_view AvcSeiPayloadName(int payloadType) {
  return payloadType >= 0 && payloadType < kAvcSeiPayloadKinds ? kNames[static_cast<size_t>(payloadType)]
                                                               : std::string_view();
}

// Each kind is a separate member of the record, not an array element, hence one case per type. A
// new kind without a case here would be reported as absent, and SeiDumper would then never make
// its block.
bool AvcSeiPayloadPresent(const AvcSeiRecord& r, int payloadType) {
  switch (payloadType) {
    case 0: return r.buffering_period.present != 0;
    case 1: return r.pic_timing.present != 0;
    case 2: return r.pan_scan_rect.present != 0;
    case 3: return r.filler_payload.present != 0;
    case 4: return r.user_data_registered_itu_t_t35.present != 0;
    case 5: return r.user_data_unregistered.present != 0;
    case 6: return r.recovery_point.present != 0;
    case 7: return r.dec_ref_pic_marking_repetition.present != 0;
    case 8: return r.spare_pic.present != 0;
    case 9: return r.scene_info.present != 0;
    case 10: return r.sub_seq_info.present != 0;
    case 11: return r.sub_seq_layer_characteristics.present != 0;
    case 12: return r.sub_seq_characteristics.present != 0;
    case 13: return r.full_frame_freeze.present != 0;
    case 14: return r.full_frame_freeze_release.present != 0;
    case 15: return r.full_frame_snapshot.present != 0;
    case 16: return r.progressive_refinement_segment_start.present != 0;
    case 17: return r.progressive_refinement_segment_end.present != 0;
    case 18: return r.motion_constrained_slice_group_set.present != 0;
    case 19: return r.film_grain_characteristics.present != 0;
    case 20: return r.deblocking_filter_display_preference.present != 0;
    case 21: return r.stereo_video_info.present != 0;
    default: return false;
  }
}

// The caller owns the result and has to attach it before Update can show anything, as SeiDumper
// does.
std::unique_ptr<SeiPayloadDumper> MakeSeiPayloadDumper(int payloadType) {
  switch (payloadType) {
    case 0: return std::make_unique<SeiBufferingPeriodDumper>();
    case 1: return std::make_unique<SeiPicTimingDumper>();
    case 2: return std::make_unique<SeiPanScanRectDumper>();
    case 5: return std::make_unique<SeiUserDataUnregisteredDumper>();
    case 6: return std::make_unique<SeiRecoveryPointDumper>();
    case 10: return std::make_unique<SeiSubSeqInfoDumper>();
    case 11: return std::make_unique<SeiSubSeqLayerCharacteristicsDumper>();
    default:
      // The range is checked before kNames is indexed. Type 4, for instance, has no case above but
      // is in range, so it becomes an empty block named "user_data_registered_itu_t_t35".
      if (payloadType < 0 || payloadType >= kAvcSeiPayloadKinds) return nullptr;
      return std::make_unique<EmptyPayloadDumper>(kNames[static_cast<size_t>(payloadType)]);
  }
}
