#include "mainprog/views/avc/sei_store.h"

#include <algorithm>
#include <cstring>

using avc_records::AvcSeiRecord;
using avc_records::kAvcSeiSlots;
using avc_records::kAvcUserDataCapacity;

namespace {

// The stored bytes of a user-data payload: as many as the record holds.
void CopyPayload(int32_t count, const uint8_t (&from)[kAvcUserDataCapacity], uint8_t (&to)[kAvcUserDataCapacity]) {
  const size_t stored = static_cast<size_t>(std::clamp(count, 0, kAvcUserDataCapacity));
  std::memcpy(to, from, stored);
}

// Every present flag, and the fields the view shows or keeps. The kinds whose
// fields are not read (spare pictures among them) give their flag only.
void CopyRecord(const AvcSeiRecord& from, AvcSeiRecord& to) {
  to.buffering_period = from.buffering_period;
  to.pic_timing = from.pic_timing;
  to.pan_scan_rect = from.pan_scan_rect;
  to.filler_payload = from.filler_payload;
  to.user_data_registered_itu_t_t35 = from.user_data_registered_itu_t_t35;
  if (from.user_data_registered_itu_t_t35.present)
    CopyPayload(from.user_data_registered_itu_t_t35.byte_count, from.user_data_registered_bytes,
                to.user_data_registered_bytes);
  to.user_data_unregistered = from.user_data_unregistered;
  if (from.user_data_unregistered.present)
    CopyPayload(from.user_data_unregistered.byte_count, from.user_data_unregistered_bytes,
                to.user_data_unregistered_bytes);
  to.recovery_point = from.recovery_point;
  to.dec_ref_pic_marking_repetition.present = from.dec_ref_pic_marking_repetition.present;
  to.spare_pic.present = from.spare_pic.present;
  to.scene_info.present = from.scene_info.present;
  to.sub_seq_info = from.sub_seq_info;
  to.sub_seq_layer_characteristics = from.sub_seq_layer_characteristics;
  to.sub_seq_characteristics = from.sub_seq_characteristics;
  to.full_frame_freeze.present = from.full_frame_freeze.present;
  to.full_frame_freeze_release = from.full_frame_freeze_release;
  to.full_frame_snapshot.present = from.full_frame_snapshot.present;
  to.progressive_refinement_segment_start = from.progressive_refinement_segment_start;
  to.progressive_refinement_segment_end = from.progressive_refinement_segment_end;
  to.motion_constrained_slice_group_set.present = from.motion_constrained_slice_group_set.present;
  to.film_grain_characteristics.present = from.film_grain_characteristics.present;
  to.deblocking_filter_display_preference = from.deblocking_filter_display_preference;
  to.stereo_video_info.present = from.stereo_video_info.present;
}

}  // namespace

SeiStore::SeiStore() : records_(std::make_unique<AvcSeiRecord[]>(kAvcSeiSlots)) {}

bool SeiStore::Copy(int32_t count, std::span<const AvcSeiRecord> from) {
  // Every one of the slots is usable, so a full table is a valid count.
  if (count < 0 || count > kAvcSeiSlots || from.size() != static_cast<size_t>(kAvcSeiSlots)) return false;
  count_ = count;
  for (int i = 0; i < kAvcSeiSlots; ++i) CopyRecord(from[static_cast<size_t>(i)], records_[static_cast<size_t>(i)]);
  return true;
}

void SeiStore::Reset() {
  // Value-initialised records: every flag clear, no payload byte kept.
  for (int i = 0; i < kAvcSeiSlots; ++i) records_[static_cast<size_t>(i)] = AvcSeiRecord{};
  count_ = 0;
}
