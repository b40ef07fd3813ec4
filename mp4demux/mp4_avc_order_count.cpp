/*
 * Walks the length-prefixed units of one sample to its first slice and turns that slice's header
 * into an order count. Parameter sets from the configuration are stored at construction, and those
 * met in a sample are stored on the way to its slice, because the width and presence of the
 * header's fields depend on them. The count also depends on the pictures before it, through
 * members that an IDR slice resets, so samples must come in decoding order.
 */
#include "mp4demux/mp4_avc_order_count.h"

#include <algorithm>
#include <vector>

#include "spl/h264/h264_bitstream_reader.h"
#include "spl/h264/h264_parameter_sets.h"

namespace mp4demux {
namespace {

// Enough for every field up to pic_order_cnt_lsb, emulation bytes included.
constexpr uint32_t kSliceHeadBytes = 64;
// Parameter sets carried in samples are short.
constexpr uint32_t kParameterSetBytes = 4096;

constexpr uint8_t kSliceNonIdr = 1, kSliceIdr = 5, kSeqParSet = 7, kPictParSet = 8;

}  // namespace

MP4AvcOrderCounter::MP4AvcOrderCounter(const uint8_t* config, uint32_t size)
    : sets_(std::make_unique<SPL_H264::H264ParameterSets>()) {
  std::vector<uint32_t> starts;
  // The bound leaves at least one byte after the start code. A four-byte code 00 00 00 01 matches
  // from its second zero.
  for (uint32_t i = 0; config && i + 3 < size; ++i)
    if (config[i] == 0 && config[i + 1] == 0 && config[i + 2] == 1) starts.push_back(i + 3);
  for (size_t u = 0; u < starts.size(); ++u) {
    // A unit ends where the next three-byte code begins, so the extra zero of a four-byte code
    // stays at the end of the unit before it.
    const uint32_t end = u + 1 < starts.size() ? starts[u + 1] - 3 : size;
    if (end > starts[u]) StoreSet(config + starts[u], end - starts[u]);
  }
}

MP4AvcOrderCounter::~MP4AvcOrderCounter() = default;

void MP4AvcOrderCounter::StoreSet(const uint8_t* nal, uint32_t size) {
  const uint8_t type = nal[0] & 0x1F;
  if (type == kSeqParSet) {
    SPL_H264::H264HdrSeqParSet sps;
    if (sps.ParseNal(nal, size)) sets_->Store(sps);
  } else if (type == kPictParSet) {
    SPL_H264::H264HdrPictParSet pps;
    uint32_t id = 0;
    // A picture set is parsed against the sequence set it refers to, so its id is read ahead and
    // looked up first. The sequence set must already be stored; otherwise the parser gets null.
    const SPL_H264::H264HdrSeqParSet* sps =
        SPL_H264::H264HdrPictParSet::PeekSeqParameterSetId(nal, size, &id) ? sets_->GetSeqParSet(id) : nullptr;
    if (pps.ParseNal(nal, size, sps)) sets_->Store(pps);
  }
}

std::optional<MP4AvcOrder> MP4AvcOrderCounter::FromSlice(const uint8_t* nal, uint32_t size) {
  const bool idr = (nal[0] & 0x1F) == kSliceIdr;
  // These two bits are nal_ref_idc: nonzero means other pictures may refer to this one.
  const bool reference = (nal[0] & 0x60) != 0;
  SPL_H264::H264BitstreamReader bits;
  bits.Init(nal + 1, static_cast<int32_t>(size - 1));
  bits.ReadUE();  // first_mb_in_slice
  bits.ReadUE();  // slice_type
  const SPL_H264::H264HdrPictParSet* pps = sets_->GetPictParSet(bits.ReadUE());
  const SPL_H264::H264HdrSeqParSet* sps = pps ? sets_->GetSeqParSet(pps->seq_parameter_set_id) : nullptr;
  if (!sps) return std::nullopt;
  if (sps->residue_transform_flag) bits.ReadBits(2);  // colour_plane_id
  // The field is 4 to 16 bits wide; the cap at 12 holds it there even when the stored value is
  // larger.
  bits.ReadBits(static_cast<int32_t>(std::min<uint32_t>(sps->log2_max_frame_num_minus4, 12) + 4));  // frame_num
  if (!sps->frame_mbs_only_flag && bits.ReadBit()) bits.ReadBit();  // field_pic_flag, bottom_field_flag
  if (idr) bits.ReadUE();  // idr_pic_id
  // The reset comes before the count is worked out, so an IDR picture is measured from zero and
  // not from the sequence before it.
  if (idr) {
    previousMsb_ = previousLsb_ = 0;
    pictures_ = 0;
  }
  MP4AvcOrder order;
  order.idr = idr;
  if (sps->pic_order_cnt_type == 2) {
    // Order counts follow decoding order.
    order.count = pictures_++;
    return bits.Failed() ? std::nullopt : std::optional(order);
  }
  if (sps->pic_order_cnt_type != 0) return std::nullopt;
  const int64_t max = sps->MaxPicOrderCntLsb();
  const int64_t lsb = bits.ReadBits(static_cast<int32_t>(std::min<uint32_t>(sps->log2_max_pic_order_cnt_lsb_minus4, 12) + 4));
  if (bits.Failed()) return std::nullopt;
  // PicOrderCntMsb as a decoder derives it (8.2.1.1): the least significant
  // bits wrap around against the last reference picture's.
  int64_t msb = previousMsb_;
  // With max 16 and a previous picture at msb 0, lsb 14, a new lsb of 2 is 12 lower, at least 8,
  // so msb becomes 16 and the count 18. A following lsb of 14 is then 12 higher than 2, so msb
  // drops back to 0 and the count is 14.
  if (lsb < previousLsb_ && previousLsb_ - lsb >= max / 2) msb += max;
  else if (lsb > previousLsb_ && lsb - previousLsb_ > max / 2) msb -= max;
  // Other pictures leave the base alone, since the next wrap is judged against the last reference
  // picture.
  if (reference) {
    previousMsb_ = msb;
    previousLsb_ = lsb;
  }
  ++pictures_;
  order.count = msb + lsb;
  return order;
}

std::optional<MP4AvcOrder> MP4AvcOrderCounter::Next(int32_t lengthSize, uint32_t sampleSize,
                                                    const MP4SampleFetch& fetch) {
  const auto L = static_cast<uint32_t>(std::clamp(lengthSize, 1, 4));
  // Kept in 64 bits so that adding a 32-bit unit length cannot wrap past the check against the
  // sample's size.
  uint64_t position = 0;
  while (position + L <= sampleSize) {
    uint8_t field[4];
    if (!fetch(static_cast<uint32_t>(position), L, field)) return std::nullopt;
    uint32_t length = 0;
    for (uint32_t i = 0; i < L; ++i) length = length << 8 | field[i];
    const uint64_t body = position + L;
    if (body + length > sampleSize) return std::nullopt;  // the unit runs past the sample
    if (length > 1) {
      uint8_t head[kSliceHeadBytes];
      // One byte tells the unit's type, so large units of other kinds are passed over without
      // being fetched.
      if (!fetch(static_cast<uint32_t>(body), 1, head)) return std::nullopt;
      const uint8_t type = head[0] & 0x1F;
      if (type == kSliceNonIdr || type == kSliceIdr) {
        const uint32_t n = std::min(length, kSliceHeadBytes);
        if (!fetch(static_cast<uint32_t>(body), n, head)) return std::nullopt;
        return FromSlice(head, n);
      }
      // A set that is too long or cannot be fetched is skipped, and the walk goes on to the slice.
      if ((type == kSeqParSet || type == kPictParSet) && length <= kParameterSetBytes) {
        std::vector<uint8_t> set(length);
        if (fetch(static_cast<uint32_t>(body), length, set.data())) StoreSet(set.data(), length);
      }
    }
    position = body + length;
  }
  return std::nullopt;
}

}  // namespace mp4demux
