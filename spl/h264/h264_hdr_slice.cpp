#include "spl/h264/h264_hdr_slice.h"

#include "spl/h264/h264_plain_window_reader.h"

namespace SPL_H264 {

const char* SliceTypeName(uint32_t slice_type) { return slice_type < 10 ? kSliceTypeNames[slice_type] : "Unknown"; }

void H264HdrSlice::ClearParsed() {
  H264NalHeader::Reset();
  // The fields around the three structures with long tables, which clear
  // their own used entries.
  static_assert(std::is_standard_layout_v<H264SliceFields>);
  constexpr size_t kTablesAt = offsetof(H264SliceFields, ref_pic_list_reordering);
  constexpr size_t kTablesEnd = offsetof(H264SliceFields, dec_ref_pic_marking) + sizeof(H264DecRefPicMarking);
  static_assert(offsetof(H264SliceFields, pred_weight_table) == kTablesAt + sizeof(H264RefPicListReordering) &&
                    offsetof(H264SliceFields, dec_ref_pic_marking) ==
                        offsetof(H264SliceFields, pred_weight_table) + sizeof(H264PredWeightTable),
                "the three structures are adjacent");
  auto* fields = reinterpret_cast<uint8_t*>(static_cast<H264SliceFields*>(this));
  std::memset(fields, 0, kTablesAt);
  std::memset(fields + kTablesEnd, 0, sizeof(H264SliceFields) - kTablesEnd);
  ref_pic_list_reordering.ClearUsed(used_.commands);
  pred_weight_table.ClearUsed(used_.weights);
  dec_ref_pic_marking.ClearUsed(used_.operations);
  used_ = {};
}

bool H264HdrSlice::ReadSliceNalHeader(const uint8_t* nal, uint32_t size) {
  ClearParsed();
  return ReadNalHeader(nal, size) && (nal_unit_type == NalSlice || nal_unit_type == NalSliceIdr);
}

template <class IO, class BitReader>
bool H264HdrSlice::ReadRest(IO& io, BitReader& bits, const H264HdrSeqParSet& sps, const H264HdrPictParSet& pps) {
  // Taken before the rest is read: its stores could be to slice_type as far
  // as the compiler knows, which would have it read and divided again.
  const E_H264SliceKind kind = Kind();
  io.Require(pic_parameter_set_id == pps.pic_parameter_set_id && pps.seq_parameter_set_id == sps.seq_parameter_set_id);
  if (io.Ok()) SyntaxRest(io, sps, pps);
  // The lists count the commands and operations they set; the weight table,
  // when the header carries one, sets at most the active references of the
  // lists the slice uses.
  used_.commands[0] = ref_pic_list_reordering.command_count[0];
  used_.commands[1] = ref_pic_list_reordering.command_count[1];
  used_.operations = dec_ref_pic_marking.operation_count;
  const uint32_t active[2] = {num_ref_idx_L0_active_minus1, num_ref_idx_L1_active_minus1};
  const int32_t weightedLists = HasWeightTable(kind, pps) ? RefPicLists(kind) : 0;
  for (int32_t l = 0; l < 2; ++l)
    used_.weights[l] = l < weightedLists ? static_cast<uint8_t>(std::min<uint32_t>(active[l], 31) + 1) : 0;
  slice_data_bit = bits.GetBitPosition();
  return Conclude(io, bits);
}

template <class Read>
[[gnu::flatten]] bool H264HdrSlice::ReadInWindow(const uint8_t* payload, int32_t length, Read& read, bool* left) {
  H264PlainWindowReader window;
  window.Init(payload, length);
  const bool ok = read(window);
  *left = window.LeftWindow();
  return ok;
}

template <class Read>
bool H264HdrSlice::ReadPayload(const uint8_t* nal, uint32_t size, Read read) {
  if (!ReadSliceNalHeader(nal, size)) return false;
  // The payload as PayloadReader binds it.
  const int32_t length = static_cast<int32_t>(std::min<uint32_t>(size - 1, INT32_MAX));
  bool left = false;
  const bool ok = ReadInWindow(nal + 1, length, read, &left);
  if (!left) return ok;
  // Cleared as the parse left it (its tables' use is recorded).
  ReadSliceNalHeader(nal, size);
  H264BitstreamReader bits = PayloadReader(nal, size);
  return read(bits);
}

bool H264HdrSlice::ParseNal(const uint8_t* nal, uint32_t size, const H264ParameterSets& sets) {
  return ReadPayload(nal, size, [&](auto& bits) {
    H264BasicSyntaxReader io(bits);
    SyntaxStart(io);
    // A unit cut before its pic_parameter_set_id may be completed by more data.
    if (!io.Ok()) return Conclude(io, bits);
    const H264HdrPictParSet* pps = sets.GetPictParSet(pic_parameter_set_id);
    const H264HdrSeqParSet* sps = pps ? sets.GetSeqParSet(pps->seq_parameter_set_id) : nullptr;
    return sps && ReadRest(io, bits, *sps, *pps);
  });
}

bool H264HdrSlice::ParseNal(const uint8_t* nal, uint32_t size, const H264HdrSeqParSet& sps,
                            const H264HdrPictParSet& pps) {
  if (!sps.IsValid() || !pps.IsValid()) {
    ReadSliceNalHeader(nal, size);
    return false;
  }
  return ReadPayload(nal, size, [&](auto& bits) {
    H264BasicSyntaxReader io(bits);
    SyntaxStart(io);
    return ReadRest(io, bits, sps, pps);
  });
}

}  // namespace SPL_H264
