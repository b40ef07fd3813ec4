#include "analyser/model/h264_unit_record.h"

#include <algorithm>
#include <array>
#include <new>
#include <utility>

#include "analyser/model/h264_elements.h"

// A record is the unit's position (folded, see below) and then numbers:
//   slice: the kept sets' index + 1 (0: none), the picture count, a word
//          whose bits tell the flags and which values are not zero (see
//          kSliceItems), then those values in the word's order
//   SEI: the payload types read, cpb_removal_delay, dpb_output_delay,
//        pic_struct, num_clock_ts
//   access unit delimiter: primary_pic_type
//   parameter set: the kept set's index
//   filler: nothing
// A number is written seven bits a byte, low first, the top bit telling
// that more follow; a value that may be negative is first folded onto the
// naturals (0, -1, 1, -2, ... as 0, 1, 2, 3, ...).

namespace h264_unit_record {

namespace {

constexpr int kUnitShift = 58;
constexpr uintptr_t kAddressLimit = uintptr_t{1} << (kUnitShift - 2);

uint64_t Folded(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t Unfolded(uint64_t u) { return static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1); }

}  // namespace

class Writer {
 public:
  Writer(Unit unit, int64_t position) {
    packed_.unit_ = unit;
    Number(Folded(position));
  }
  void Number(uint64_t v) {
    for (; v >= 0x80; v >>= 7) Byte(static_cast<uint8_t>(v | 0x80));
    Byte(static_cast<uint8_t>(v));
  }
  Packed Done() { return packed_; }

 private:
  void Byte(uint8_t b) { packed_.bytes_[packed_.size_++] = b; }
  Packed packed_;
};

namespace {

// Reads what a Writer wrote; a record is only ever read as it was written.
class Reader {
 public:
  explicit Reader(const uint8_t* record) : at_(record) {}
  uint64_t Number() {
    uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
      const uint8_t b = *at_++;
      v |= uint64_t{b & 0x7Fu} << shift;
      if (!(b & 0x80)) return v;
    }
  }

 private:
  const uint8_t* at_;
};

// The slice's values and flags in the order of the record's word, those
// most slices have first so that the word stays short. A flag is all in
// its bit; a value whose bit is set follows the word.
enum ItemType : uint8_t { kValue, kSigned, kFlag };
constexpr int kSliceItems = 32;
constexpr ItemType kItemTypes[kSliceItems] = {
    kValue, kValue, kValue,  kValue,  kValue,  kSigned, kFlag,   kValue, kFlag,  kValue, kValue,
    kValue, kValue, kValue,  kValue,  kFlag,   kSigned, kSigned, kSigned, kValue, kValue, kValue,
    kSigned, kSigned, kSigned, kFlag, kFlag, kFlag,   kFlag,   kFlag,  kFlag,  kFlag};

using SliceItems = std::array<int64_t, kSliceItems>;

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

template <class T>
std::shared_ptr<const T> KeptAs(const Kept& kept, uint64_t index) {
  return std::static_pointer_cast<const T>(kept[static_cast<size_t>(index)]);
}

}  // namespace

// A slice with every value at its widest: position, index, count and
// word, and 22 values, each of at most ten bytes.
static_assert(Packed::kMaxBytes >= 4 * 10 + 22 * 10);

Packed Slice(int64_t position, const CH264SliceFields& fields, int64_t kept, int64_t pictureCount) {
  Writer w(kSlice, position);
  w.Number(static_cast<uint64_t>(kept + 1));
  w.Number(static_cast<uint64_t>(pictureCount));
  const SliceItems items = ItemsOf(fields);
  uint64_t word = 0;
  for (int i = 0; i < kSliceItems; ++i)
    if (items[i] != 0) word |= uint64_t{1} << i;
  w.Number(word);
  for (int i = 0; i < kSliceItems; ++i) {
    if (items[i] == 0 || kItemTypes[i] == kFlag) continue;
    w.Number(kItemTypes[i] == kSigned ? Folded(items[i]) : static_cast<uint64_t>(items[i]));
  }
  return w.Done();
}

bool CanPack(const CH264SeiFields& fields) { return !fields.buffering_period; }

Packed Sei(int64_t position, const CH264SeiFields& fields) {
  Writer w(kSei, position);
  for (uint32_t v : {fields.payloadTypes, fields.cpb_removal_delay, fields.dpb_output_delay, fields.pic_struct,
                     fields.num_clock_ts})
    w.Number(v);
  return w.Done();
}

Packed AccessUD(int64_t position, uint8_t primaryPicType) {
  Writer w(kAccessUD, position);
  w.Number(primaryPicType);
  return w.Done();
}

Packed Filler(int64_t position) { return Writer(kFiller, position).Done(); }

Packed SeqParSet(int64_t position, int64_t kept) {
  Writer w(kSeqParSet, position);
  w.Number(static_cast<uint64_t>(kept));
  return w.Done();
}

Packed PictParSet(int64_t position, int64_t kept) {
  Writer w(kPictParSet, position);
  w.Number(static_cast<uint64_t>(kept));
  return w.Done();
}

uintptr_t SlotOf(const uint8_t* record, Unit unit) {
  const auto address = reinterpret_cast<uintptr_t>(record);
  if (address >= kAddressLimit) return 0;
  return address << 2 | 2 | uintptr_t{unit} << kUnitShift | uintptr_t{ts_packet_record::kVisible} << 60;
}

namespace {

Unit UnitOf(uintptr_t slot) { return static_cast<Unit>(slot >> kUnitShift & 7); }

}  // namespace

int64_t Position(uintptr_t slot) { return Unfolded(Reader(RecordOf(slot)).Number()); }

int32_t Kind(uintptr_t slot) {
  switch (UnitOf(slot)) {
    case kSlice: return kKindH264Slice;
    case kSei: return kKindH264SEI;
    case kAccessUD: return kKindH264AccessUD;
    case kFiller: return kKindH264Filler;
    case kSeqParSet: return kKindH264SeqParSet;
    case kPictParSet: return kKindH264PictParSet;
  }
  return kKindNone;
}

const size_t kElementBytes = std::max({sizeof(CH264HdrSliceElement), sizeof(CH264HdrSEIElement),
                                       sizeof(CH264HdrAccessUDElement), sizeof(CH264HdrFillerElement),
                                       sizeof(CH264HdrSeqParSetElement), sizeof(CH264HdrPictParSetElement)});
const size_t kElementAlignment = std::max({alignof(CH264HdrSliceElement), alignof(CH264HdrSEIElement),
                                           alignof(CH264HdrAccessUDElement), alignof(CH264HdrFillerElement),
                                           alignof(CH264HdrSeqParSetElement), alignof(CH264HdrPictParSetElement)});

namespace {

CSyntaxElement* MakeUnit(uintptr_t slot, const Kept& kept, void* memory) {
  Reader r(RecordOf(slot));
  const int64_t position = Unfolded(r.Number());
  switch (UnitOf(slot)) {
    case kSlice: {
      const uint64_t index = r.Number();
      const auto pictureCount = static_cast<int64_t>(r.Number());
      const uint64_t word = r.Number();
      SliceItems items{};
      for (int i = 0; i < kSliceItems; ++i) {
        if (!(word >> i & 1)) continue;
        if (kItemTypes[i] == kFlag)
          items[i] = 1;
        else
          items[i] = kItemTypes[i] == kSigned ? Unfolded(r.Number()) : static_cast<int64_t>(r.Number());
      }
      const auto* context = index ? static_cast<const H264SliceContext*>(kept[index - 1].get()) : nullptr;
      return new (memory) CH264HdrSliceElement(position, FieldsOf(items), context, pictureCount);
    }
    case kSei: {
      CH264SeiFields f;
      f.payloadTypes = static_cast<uint32_t>(r.Number());
      f.cpb_removal_delay = static_cast<uint32_t>(r.Number());
      f.dpb_output_delay = static_cast<uint32_t>(r.Number());
      f.pic_struct = static_cast<uint32_t>(r.Number());
      f.num_clock_ts = static_cast<uint32_t>(r.Number());
      return new (memory) CH264HdrSEIElement(position, std::move(f));
    }
    case kAccessUD:
      return new (memory) CH264HdrAccessUDElement(position, CH264AccessUDFields(static_cast<uint8_t>(r.Number())));
    case kSeqParSet:
      return new (memory)
          CH264HdrSeqParSetElement(position, KeptAs<SPL_H264::H264HdrSeqParSet>(kept, r.Number()));
    case kPictParSet:
      return new (memory)
          CH264HdrPictParSetElement(position, KeptAs<SPL_H264::H264HdrPictParSet>(kept, r.Number()));
    default:
      return new (memory) CH264HdrFillerElement(position);
  }
}

}  // namespace

CSyntaxElement* Make(uintptr_t slot, const Kept& kept, void* memory) {
  CSyntaxElement* element = MakeUnit(slot, kept, memory);
  element->SetOpen(h264_unit_record::Has(slot, ts_packet_record::kOpen));
  element->SetMarked(h264_unit_record::Has(slot, ts_packet_record::kMarked));
  element->SetVisible(h264_unit_record::Has(slot, ts_packet_record::kVisible));
  return element;
}

uintptr_t WithFlagsOf(uintptr_t slot, const CSyntaxElement& element) {
  slot = h264_unit_record::With(slot, ts_packet_record::kOpen, element.IsOpen());
  slot = h264_unit_record::With(slot, ts_packet_record::kMarked, element.IsMarked());
  return h264_unit_record::With(slot, ts_packet_record::kVisible, element.IsVisible());
}

Visit::Visit(uintptr_t slot, const Kept& kept) : slot_(slot), element_(Make(slot, kept, memory_)) {
  static_assert(sizeof(CH264HdrSliceElement) <= kRoom && sizeof(CH264HdrSEIElement) <= kRoom &&
                sizeof(CH264HdrSeqParSetElement) <= kRoom && sizeof(CH264HdrPictParSetElement) <= kRoom &&
                kRoom % 16 == 0);
}

Visit::~Visit() { element_->~CSyntaxElement(); }

}  // namespace h264_unit_record
