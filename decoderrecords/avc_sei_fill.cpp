/*
 * Copies the parsed SEI messages of one H.264 NAL unit into a flat record. FillSeiRecord drives
 * the work: it zeroes the record, marks each listed payload type as present, takes the mark back
 * from the types whose fields are copied here, then sets it again where the parse holds that
 * payload. The helpers each serve one payload struct and count on the zeroed memory, since some of
 * them write only part of their arrays. User data of varying length goes through StoreBytes, which
 * cuts the bytes to a fixed array.
 */
#include "decoderrecords/avc_sei_fill.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace avc_records {

namespace {

// Stores the first kAvcUserDataCapacity bytes; the count stays the true one.
int32_t StoreBytes(const std::vector<uint8_t>& payload, uint8_t (&bytes)[kAvcUserDataCapacity]) {
  // The array is taken by reference with its size in the type, so an array of another length does
  // not compile.
  const size_t stored = std::min(payload.size(), static_cast<size_t>(kAvcUserDataCapacity));
  // An empty vector may return a null data(), which memcpy must not be given even for zero bytes.
  if (stored) std::memcpy(bytes, payload.data(), stored);
  // The result can exceed kAvcUserDataCapacity, so a reader must stop at the smaller of the two.
  // The clamp keeps a huge size from turning negative in the signed field.
  return static_cast<int32_t>(std::min<size_t>(payload.size(), INT32_MAX));
}

// Entries past the two counts keep the zeros written by FillSeiRecord. The counts themselves are
// not copied, so an unused entry and a coded 0 look alike in the record.
void FillBufferingPeriod(const SPL_H264::H264SeiBufferingPeriod& s, AvcSeiBufferingPeriod& r) {
  r.present = 1;
  r.seq_parameter_set_id = static_cast<int32_t>(s.seq_parameter_set_id);
  // H.264 allows at most 32 CPB schedules, and the clamp keeps a larger count from running past
  // the arrays: a count of 40 copies entries 0 to 31.
  const uint32_t nal = std::min<uint32_t>(s.nal_count, 32), vcl = std::min<uint32_t>(s.vcl_count, 32);
  for (uint32_t i = 0; i < nal; ++i) {
    r.nal_initial_cpb_removal_delay[i] = static_cast<int32_t>(s.nal_initial_cpb_removal_delay[i]);
    r.nal_initial_cpb_removal_delay_offset[i] = static_cast<int32_t>(s.nal_initial_cpb_removal_delay_offset[i]);
  }
  // The VCL delays have their own count, so one group can be filled while the other stays zero.
  for (uint32_t i = 0; i < vcl; ++i) {
    r.vcl_initial_cpb_removal_delay[i] = static_cast<int32_t>(s.vcl_initial_cpb_removal_delay[i]);
    r.vcl_initial_cpb_removal_delay_offset[i] = static_cast<int32_t>(s.vcl_initial_cpb_removal_delay_offset[i]);
  }
}

// A picture timing message names no SPS itself, so the caller passes in the id to record.
void FillPicTiming(const SPL_H264::H264SeiPicTiming& s, uint32_t spsId, AvcSeiPicTiming& r) {
  r.present = 1;
  r.cpb_removal_delay = static_cast<int32_t>(s.cpb_removal_delay);
  r.dpb_output_delay = static_cast<int32_t>(s.dpb_output_delay);
  r.pic_struct = static_cast<int32_t>(s.pic_struct);
  // The field is one byte. Clamping keeps an oversized id from wrapping to a valid one: 256
  // becomes 255, not 0, and H.264 ids end at 31.
  r.seq_parameter_set_id = static_cast<uint8_t>(std::min<uint32_t>(spsId, 255));
  // A picture has at most three clock timestamps. All three are copied whatever pic_struct says;
  // clock_timestamp_flag tells which were sent.
  for (int i = 0; i < 3; ++i) {
    const SPL_H264::H264ClockTimestamp& c = s.clock_timestamps[i];
    AvcClockTimestamp& t = r.clock[i];
    // Comparing with 0 reduces each flag to 0 or 1, while ct_type, counting_type and the time
    // values are kept as numbers.
    t.clock_timestamp_flag = c.clock_timestamp_flag != 0;
    t.ct_type = c.ct_type;
    t.nuit_field_based_flag = c.nuit_field_based_flag != 0;
    t.counting_type = c.counting_type;
    t.full_timestamp_flag = c.full_timestamp_flag != 0;
    t.discontinuity_flag = c.discontinuity_flag != 0;
    t.cnt_dropped_flag = c.cnt_dropped_flag != 0;
    t.n_frames = c.n_frames;
    t.seconds_flag = c.seconds_flag != 0;
    t.seconds_value = c.seconds_value;
    t.minutes_flag = c.minutes_flag != 0;
    t.minutes_value = c.minutes_value;
    t.hours_flag = c.hours_flag != 0;
    t.hours_value = c.hours_value;
    t.time_offset = c.time_offset;
  }
}

void FillPanScan(const SPL_H264::H264SeiPanScanRect& s, AvcSeiPanScanRect& r) {
  r.present = 1;
  r.pan_scan_rect_id = static_cast<int32_t>(s.pan_scan_rect_id);
  r.pan_scan_rect_cancel_flag = s.pan_scan_rect_cancel_flag;
  r.pan_scan_cnt_minus1 = static_cast<int32_t>(s.pan_scan_cnt_minus1);
  // All three rectangles are copied whatever the count. With pan_scan_cnt_minus1 at 0 only rect[0]
  // carries meaning. The braces assign by member order: left, right, top, bottom.
  for (uint32_t i = 0; i < 3; ++i)
    r.rect[i] = {s.pan_scan_rect_left_offset[i], s.pan_scan_rect_right_offset[i], s.pan_scan_rect_top_offset[i],
                 s.pan_scan_rect_bottom_offset[i]};
  r.pan_scan_rect_repetition_period = static_cast<int32_t>(s.pan_scan_rect_repetition_period);
}

void FillSubSeq(const SPL_H264::H264SeiSubSeqInfo& s, AvcSeiSubSeqInfo& r) {
  r.present = 1;
  r.sub_seq_layer_num = s.sub_seq_layer_num;
  r.sub_seq_id = s.sub_seq_id;
  r.first_ref_pic_flag = s.first_ref_pic_flag;
  r.leading_non_ref_pic_flag = s.leading_non_ref_pic_flag;
  r.last_pic_flag = s.last_pic_flag;
  r.sub_seq_frame_num_flag = s.sub_seq_frame_num_flag;
  // H.264 codes this number only when sub_seq_frame_num_flag is set, so read the flag first.
  r.sub_seq_frame_num = static_cast<int32_t>(s.sub_seq_frame_num);
}

void FillLayers(const SPL_H264::H264SeiSubSeqLayerCharacteristics& s, AvcSeiSubSeqLayerCharacteristics& r) {
  r.present = 1;
  r.num_sub_seq_layers_minus1 = s.num_sub_seq_layers_minus1;
  // Every slot is copied; the layers the message describes are 0 to num_sub_seq_layers_minus1.
  for (int i = 0; i < kAvcSubSeqLayers; ++i) {
    r.accurate_statistics_flag[i] = s.accurate_statistics_flag[i];
    r.average_bit_rate[i] = s.average_bit_rate[i];
    r.average_frame_rate[i] = s.average_frame_rate[i];
  }
}

// The present flag of a payload type; null beyond type 21.
int32_t* PresentFlag(AvcSeiRecord& r, uint32_t type) {
  // The case numbers are the payloadType values of H.264. The pointer returned points into r, so
  // it lives only as long as the record.
  switch (type) {
    case 0: return &r.buffering_period.present;
    case 1: return &r.pic_timing.present;
    case 2: return &r.pan_scan_rect.present;
    case 3: return &r.filler_payload.present;
    case 4: return &r.user_data_registered_itu_t_t35.present;
    case 5: return &r.user_data_unregistered.present;
    case 6: return &r.recovery_point.present;
    case 7: return &r.dec_ref_pic_marking_repetition.present;
    case 8: return &r.spare_pic.present;
    case 9: return &r.scene_info.present;
    case 10: return &r.sub_seq_info.present;
    case 11: return &r.sub_seq_layer_characteristics.present;
    case 12: return &r.sub_seq_characteristics.present;
    case 13: return &r.full_frame_freeze.present;
    case 14: return &r.full_frame_freeze_release.present;
    case 15: return &r.full_frame_snapshot.present;
    case 16: return &r.progressive_refinement_segment_start.present;
    case 17: return &r.progressive_refinement_segment_end.present;
    case 18: return &r.motion_constrained_slice_group_set.present;
    case 19: return &r.film_grain_characteristics.present;
    case 20: return &r.deblocking_filter_display_preference.present;
    case 21: return &r.stereo_video_info.present;
    default: return nullptr;
  }
}

}  // namespace

void FillSeiRecord(const SPL_H264::H264HdrSEI& sei, uint32_t activeSpsId, AvcSeiRecord& record) {
  // The helpers and the present flags depend on this: without it, values of an earlier unit would
  // survive in a reused record.
  std::memset(&record, 0, sizeof record);
  // Kinds the library only lists, and those it read; the read ones are
  // filled below and stay absent when their payload did not read.
  for (const SPL_H264::H264SeiMessage& m : sei.messages)
    if (int32_t* present = PresentFlag(record, m.payloadType)) *present = 1;
  // These resets must follow the loop, which would otherwise set the flags again. A listed picture
  // timing message that did not read therefore ends at 0, while a listed filler payload stays at
  // 1. A kind that gains a fill step below needs a reset here too.
  record.buffering_period.present = record.pic_timing.present = 0;
  record.pan_scan_rect.present = record.user_data_registered_itu_t_t35.present = 0;
  record.user_data_unregistered.present = record.recovery_point.present = 0;
  record.sub_seq_info.present = record.sub_seq_layer_characteristics.present = 0;
  record.progressive_refinement_segment_start.present = record.progressive_refinement_segment_end.present = 0;
  record.deblocking_filter_display_preference.present = 0;

  if (sei.buffering_period.present) FillBufferingPeriod(sei.buffering_period, record.buffering_period);
  // The unit's own buffering period wins: if it names SPS 2 while activeSpsId is 0, the timing is
  // recorded under 2.
  if (sei.pic_timing.present)
    FillPicTiming(sei.pic_timing, sei.buffering_period.present ? sei.buffering_period.seq_parameter_set_id : activeSpsId,
                  record.pic_timing);
  if (sei.pan_scan_rect.present) FillPanScan(sei.pan_scan_rect, record.pan_scan_rect);
  if (sei.user_data_registered.present) {
    AvcSeiUserDataRegistered& r = record.user_data_registered_itu_t_t35;
    r.present = 1;
    r.itu_t_t35_country_code = sei.user_data_registered.itu_t_t35_country_code;
    r.itu_t_t35_country_code_extension_byte = sei.user_data_registered.itu_t_t35_country_code_extension_byte;
    r.byte_count = StoreBytes(sei.user_data_registered.payload, record.user_data_registered_bytes);
  }
  // The empty test comes first because back() on an empty vector is undefined. Only the last
  // message decides whether the kind is present.
  if (!sei.user_data_unregistered.empty() && sei.user_data_unregistered.back().present) {
    const SPL_H264::H264SeiUserDataUnregistered& s = sei.user_data_unregistered.back();
    AvcSeiUserDataUnregistered& r = record.user_data_unregistered;
    r.present = 1;
    std::memcpy(r.uuid_iso_iec_11578, s.uuid_iso_iec_11578, sizeof r.uuid_iso_iec_11578);
    r.byte_count = StoreBytes(s.payload, record.user_data_unregistered_bytes);
  }
  if (sei.recovery_point.present) {
    const SPL_H264::H264SeiRecoveryPoint& s = sei.recovery_point;
    // The leading 1 is the present flag; the other values follow in member order, so reordering
    // that struct would misplace them.
    record.recovery_point = {1, static_cast<int32_t>(s.recovery_frame_cnt), s.exact_match_flag, s.broken_link_flag,
                             s.changing_slice_group_idc};
  }
  if (sei.sub_seq_info.present) FillSubSeq(sei.sub_seq_info, record.sub_seq_info);
  if (sei.sub_seq_layer_characteristics.present)
    FillLayers(sei.sub_seq_layer_characteristics, record.sub_seq_layer_characteristics);
  if (sei.refinement_start.present)
    record.progressive_refinement_segment_start = {1, static_cast<int32_t>(sei.refinement_start.progressive_refinement_id),
                                                   static_cast<int32_t>(sei.refinement_start.num_refinement_steps_minus1)};
  if (sei.refinement_end.present)
    record.progressive_refinement_segment_end = {1, static_cast<int32_t>(sei.refinement_end.progressive_refinement_id)};
  // The same pattern as for the recovery point, with present first and the repetition period last.
  if (sei.deblocking_preference.present) {
    const SPL_H264::H264SeiDeblockingPreference& s = sei.deblocking_preference;
    record.deblocking_filter_display_preference = {
        1, s.deblocking_display_preference_cancel_flag, s.display_prior_to_deblocking_preferred_flag,
        s.dec_frame_buffering_constraint_flag, static_cast<int32_t>(s.deblocking_display_preference_repetition_period)};
  }
}

}  // namespace avc_records
