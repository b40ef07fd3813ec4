/*
 * Packs H.264 elements into short records of numbers and builds the elements again from them. The
 * packing functions write a position and then bare numbers, without names or tags, so Make must
 * read them back in exactly the order they were written. Parameter sets and slice contexts are not
 * in the records, which hold only an index into the caller's kept objects; a record is therefore
 * readable only with the list it was made for. ElementBytes tells how large an element Make builds
 * for a type.
 */
#include "analyser/model/h264_unit_record.h"

#include <algorithm>
#include <array>
#include <new>
#include <utility>

#include "analyser/model/h264_elements.h"

// A record is the unit's position and then numbers:
//   slice: the kept sets' index + 1 (0: none), the picture count, a word
//          whose bits tell the flags and which values are not zero (see
//          kSliceItems), then those values in the word's order
//   SEI: the payload types read, cpb_removal_delay, dpb_output_delay,
//        pic_struct, num_clock_ts
//   access unit delimiter: primary_pic_type
//   parameter set: the kept set's index
//   filler: nothing

namespace h264_unit_record {

using namespace element_record;

namespace {

// The slice's values and flags in the order of the record's word, those
// most slices have first so that the word stays short. A flag is all in
// its bit; a value whose bit is set follows the word.
enum ItemType : uint8_t { kValue, kSigned, kFlag };
// One bit of the word per item. The position of an item is its bit number, so kItemTypes, ItemsOf
// and FieldsOf must all use the same order.
constexpr int kSliceItems = 32;
// Ten of the items are flags and 22 are values, the 22 that the size check on Packed counts. An
// item that can be negative must be kSigned: as kValue it would be cast to a huge unsigned number
// and take the longest form.
constexpr ItemType kItemTypes[kSliceItems] = {
    kValue, kValue, kValue,  kValue,  kValue,  kSigned, kFlag,   kValue, kFlag,  kValue, kValue,
    kValue, kValue, kValue,  kValue,  kFlag,   kSigned, kSigned, kSigned, kValue, kValue, kValue,
    kSigned, kSigned, kSigned, kFlag, kFlag, kFlag,   kFlag,   kFlag,  kFlag,  kFlag};

using SliceItems = std::array<int64_t, kSliceItems>;

// The array is filled by position. An item left off the end would silently become 0 rather than
// fail to compile.
SliceItems ItemsOf(const CH264SliceFields& f) {
  return {f.frame_num,
          f.pic_order_cnt_lsb,
          f.nal_ref_idc,
          f.nal_unit_type,
          f.slice_type,
          f.slice_qp_delta,
          f.num_ref_idx_active_override_flag,
          f.num_ref_idx_L0_active_minus1,
          f.direct_spatial_mv_pred_flag,
          f.cabac_init_idc,
          f.first_mb_in_slice,
          f.idr_pic_id,
          f.disable_deblocking_filter_idc,
          f.num_ref_idx_L1_active_minus1,
          f.pic_parameter_set_id,
          f.adaptive_ref_pic_marking_mode_flag,
          f.delta_pic_order_cnt_bottom,
          f.delta_pic_order_cnt[0],
          f.delta_pic_order_cnt[1],
          f.redundant_pic_cnt,
          f.luma_log2_weight_denom,
          f.chroma_log2_weight_denom,
          f.slice_qs_delta,
          f.slice_alpha_c0_offset_div2,
          f.slice_beta_offset_div2,
          f.field_pic_flag,
          f.bottom_field_flag,
          f.ref_pic_list_reordering_flag_l0,
          f.ref_pic_list_reordering_flag_l1,
          f.no_output_of_prior_pics_flag,
          f.long_term_reference_flag,
          f.sp_for_switch_flag};
}

// The inverse of ItemsOf. The fields start out unset, so each one has to be assigned here. The
// casts lose nothing, because every value came from a field of the same width.
CH264SliceFields FieldsOf(const SliceItems& x) {
  CH264SliceFields f;
  f.frame_num = static_cast<uint16_t>(x[0]);
  f.pic_order_cnt_lsb = static_cast<uint16_t>(x[1]);
  f.nal_ref_idc = static_cast<uint8_t>(x[2]);
  f.nal_unit_type = static_cast<uint8_t>(x[3]);
  f.slice_type = static_cast<uint8_t>(x[4]);
  f.slice_qp_delta = static_cast<int8_t>(x[5]);
  f.num_ref_idx_active_override_flag = x[6] != 0;
  f.num_ref_idx_L0_active_minus1 = static_cast<uint8_t>(x[7]);
  f.direct_spatial_mv_pred_flag = x[8] != 0;
  f.cabac_init_idc = static_cast<uint8_t>(x[9]);
  f.first_mb_in_slice = static_cast<uint32_t>(x[10]);
  f.idr_pic_id = static_cast<uint16_t>(x[11]);
  f.disable_deblocking_filter_idc = static_cast<uint8_t>(x[12]);
  f.num_ref_idx_L1_active_minus1 = static_cast<uint8_t>(x[13]);
  f.pic_parameter_set_id = static_cast<uint8_t>(x[14]);
  f.adaptive_ref_pic_marking_mode_flag = x[15] != 0;
  f.delta_pic_order_cnt_bottom = static_cast<int32_t>(x[16]);
  f.delta_pic_order_cnt[0] = static_cast<int32_t>(x[17]);
  f.delta_pic_order_cnt[1] = static_cast<int32_t>(x[18]);
  f.redundant_pic_cnt = static_cast<uint8_t>(x[19]);
  f.luma_log2_weight_denom = static_cast<uint8_t>(x[20]);
  f.chroma_log2_weight_denom = static_cast<uint8_t>(x[21]);
  f.slice_qs_delta = static_cast<int8_t>(x[22]);
  f.slice_alpha_c0_offset_div2 = static_cast<int8_t>(x[23]);
  f.slice_beta_offset_div2 = static_cast<int8_t>(x[24]);
  f.field_pic_flag = x[25] != 0;
  f.bottom_field_flag = x[26] != 0;
  f.ref_pic_list_reordering_flag_l0 = x[27] != 0;
  f.ref_pic_list_reordering_flag_l1 = x[28] != 0;
  f.no_output_of_prior_pics_flag = x[29] != 0;
  f.long_term_reference_flag = x[30] != 0;
  f.sp_for_switch_flag = x[31] != 0;
  return f;
}

// The cast is not checked at run time: the index must belong to an object of type T in this same
// list. The result shares ownership, so the set lives as long as the element that gets it.
template <class T>
std::shared_ptr<const T> KeptAs(const Kept& kept, uint64_t index) {
  return std::static_pointer_cast<const T>(kept[static_cast<size_t>(index)]);
}

}  // namespace

// A slice with every value at its widest: position, index, count and
// word, and 22 values, each of at most ten bytes.
static_assert(Packed::kMaxBytes >= 4 * 10 + 22 * 10);

// Writes the word first and then only the values that are not zero. With frame_num = 5,
// nal_ref_idc = 1 and the override flag as the only nonzero items, bits 0, 2 and 6 give a word of
// 69, followed by 5 and 1.
Packed Slice(int64_t position, const CH264SliceFields& fields, int64_t kept, int64_t pictureCount) {
  Packed w(kH264Slice, position);
  // A kept of -1 stands for no context and is stored as 0; index 0 is stored as 1.
  w.Number(static_cast<uint64_t>(kept + 1));
  w.Number(static_cast<uint64_t>(pictureCount));
  const SliceItems items = ItemsOf(fields);
  uint64_t word = 0;
  for (int i = 0; i < kSliceItems; ++i)
    if (items[i] != 0) word |= uint64_t{1} << i;
  // The word has to precede the values, as Make learns from it which ones follow.
  w.Number(word);
  for (int i = 0; i < kSliceItems; ++i) {
    if (items[i] == 0 || kItemTypes[i] == kFlag) continue;
    w.Number(kItemTypes[i] == kSigned ? Packed::Folded(items[i]) : static_cast<uint64_t>(items[i]));
  }
  return w;
}

// To be asked before Sei, which does not write the buffering period: a unit that has one would
// lose it in a record.
bool CanPack(const CH264SeiFields& fields) { return !fields.buffering_period; }

Packed Sei(int64_t position, const CH264SeiFields& fields) {
  Packed w(kH264Sei, position);
  for (uint32_t v : {fields.payloadTypes, fields.cpb_removal_delay, fields.dpb_output_delay, fields.pic_struct,
                     fields.num_clock_ts})
    w.Number(v);
  return w;
}

Packed AccessUD(int64_t position, uint8_t primaryPicType) {
  Packed w(kH264AccessUD, position);
  w.Number(primaryPicType);
  return w;
}

Packed Filler(int64_t position) { return Packed(kH264Filler, position); }

// The index is stored as it is, without the + 1 used for slices, since a parameter set element
// always has a snapshot.
Packed SeqParSet(int64_t position, int64_t kept) {
  Packed w(kH264SeqParSet, position);
  w.Number(static_cast<uint64_t>(kept));
  return w;
}

Packed PictParSet(int64_t position, int64_t kept) {
  Packed w(kH264PictParSet, position);
  w.Number(static_cast<uint64_t>(kept));
  return w;
}

// Memory must have room for ElementBytes(type) bytes, and kept must be the list whose indices were
// packed.
CSyntaxElement* Make(Type type, Reader& r, const Kept& kept, void* memory) {
  const int64_t position = r.GetPosition();
  switch (type) {
    case kH264Slice: {
      // Each number is read in a statement of its own, since the order in which function arguments
      // are evaluated is not fixed and would mix up the fields.
      const uint64_t index = r.Number();
      const auto pictureCount = static_cast<int64_t>(r.Number());
      const uint64_t word = r.Number();
      SliceItems items{};
      for (int i = 0; i < kSliceItems; ++i) {
        // A clear bit leaves the item at 0 and reads nothing. For a word of 69, items 0 and 2 are
        // read from the record and item 6, a flag, becomes 1 without a read.
        if (!(word >> i & 1)) continue;
        if (kItemTypes[i] == kFlag)
          items[i] = 1;
        else
          items[i] = kItemTypes[i] == kSigned ? r.Signed() : static_cast<int64_t>(r.Number());
      }
      // Undoes the + 1 of Slice. The slice gets a plain pointer and no share of the context, so
      // the kept object must outlive the element.
      const auto* context = index ? static_cast<const H264SliceContext*>(kept[index - 1].get()) : nullptr;
      return Construct<CH264HdrSliceElement>(memory, position, FieldsOf(items), context, pictureCount);
    }
    case kH264Sei: {
      // The buffering period stays null, which matches what CanPack lets through.
      CH264SeiFields f;
      f.payloadTypes = static_cast<uint32_t>(r.Number());
      f.cpb_removal_delay = static_cast<uint32_t>(r.Number());
      f.dpb_output_delay = static_cast<uint32_t>(r.Number());
      f.pic_struct = static_cast<uint32_t>(r.Number());
      f.num_clock_ts = static_cast<uint32_t>(r.Number());
      // The fields hold a unique_ptr and cannot be copied, so they are moved.
      return Construct<CH264HdrSEIElement>(memory, position, std::move(f));
    }
    case kH264AccessUD:
      return Construct<CH264HdrAccessUDElement>(memory, position,
                                                CH264AccessUDFields(static_cast<uint8_t>(r.Number())));
    case kH264SeqParSet:
      return Construct<CH264HdrSeqParSetElement>(memory, position,
                                                 KeptAs<SPL_H264::H264HdrSeqParSet>(kept, r.Number()));
    case kH264PictParSet:
      return Construct<CH264HdrPictParSetElement>(memory, position,
                                                  KeptAs<SPL_H264::H264HdrPictParSet>(kept, r.Number()));
    // Any type without a case of its own becomes a filler unit, so a new type needs a case both
    // here and in ElementBytes.
    default:
      return Construct<CH264HdrFillerElement>(memory, position);
  }
}

// Each case must name the class that Make constructs for the same type, or the memory reserved by
// this size would not fit the element.
size_t ElementBytes(Type type) {
  switch (type) {
    case kH264Slice: return sizeof(CH264HdrSliceElement);
    case kH264Sei: return sizeof(CH264HdrSEIElement);
    case kH264AccessUD: return sizeof(CH264HdrAccessUDElement);
    case kH264SeqParSet: return sizeof(CH264HdrSeqParSetElement);
    case kH264PictParSet: return sizeof(CH264HdrPictParSetElement);
    default: return sizeof(CH264HdrFillerElement);
  }
}

}  // namespace h264_unit_record
