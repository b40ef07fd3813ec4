#include "outside/quellmar/elementary_clock.h"

#include <algorithm>
#include <optional>

#include "spl/h264/h264_hdr_pict_par_set.h"
#include "spl/h264/h264_hdr_seq_par_set.h"
#include "spl/h264/h264_hdr_slice.h"
#include "spl/h264/h264_parameter_sets.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_layer.h"

namespace quellmar {
namespace {

struct MpegPictureStart {
  bool newGroup = false;  // a sequence or GOP header comes before the picture
  std::optional<uint32_t> temporalReference;
  // A lost picture (of a damaged coding type) travels at the end of the
  // unit before, with the headers that led it: a decoder shows nothing of
  // it, but it keeps its slot. When it opened its group, the next unit
  // belongs to that group.
  int64_t lostPictures = 0;
  bool groupAfter = false;
  // The latest temporal reference among the lost pictures.
  std::optional<uint32_t> lostReference;
};

// The headers of an MPEG-1/2 unit: those up to its first picture header,
// and whether a group begins after it.
MpegPictureStart ReadMpegUnit(const std::vector<uint8_t>& bytes) {
  MpegPictureStart out;
  for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
    if (bytes[i] != 0 || bytes[i + 1] != 0 || bytes[i + 2] != 1) continue;
    const uint8_t code = bytes[i + 3];
    if (code == 0xB3 || code == 0xB8) {
      if (out.temporalReference)
        out.groupAfter = true;
      else
        out.newGroup = true;
    }
    if (code == 0x00 && i + 6 <= bytes.size()) {
      const uint32_t reference = uint32_t{bytes[i + 4]} << 2 | bytes[i + 5] >> 6;
      // The second field of a pair has its partner's temporal reference.
      if (!out.temporalReference)
        out.temporalReference = reference;
      else if (reference != *out.temporalReference || out.groupAfter) {
        ++out.lostPictures;
        out.lostReference = std::max(out.lostReference.value_or(0), reference);
      }
    }
    i += 2;
  }
  return out;
}

// Bits read from a byte string; zeros past its end.
class Bits {
 public:
  Bits(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint32_t Read(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++bit_) {
      const size_t byte = bit_ >> 3;
      v = v << 1 | (byte < size_ ? (data_[byte] >> (7 - (bit_ & 7))) & 1u : 0u);
    }
    return v;
  }
  bool Past() const { return (bit_ >> 3) >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t bit_ = 0;
};

}  // namespace

void ElementaryClock::Reset() {
  pictures_ = 0;
  groupBase_ = 0;
  groupPending_ = false;
  lostOpening_ = 0;
  lostOpeningReference_.reset();
  lostTime_.reset();
  anchorSeconds_ = previousAnchorSeconds_ = 0;
  firstTicks_.reset();
  previousMsb_ = previousLsb_ = 0;
  idrSlot_ = 0;
  lastSlot_ = -1;
}

std::optional<int64_t> ElementaryClock::H264Slot(const PictureUnit& unit) {
  if (!sets_) sets_ = std::make_unique<SPL_H264::H264ParameterSets>();
  const std::vector<uint8_t>& b = unit.bytes;
  for (size_t i = 0; i + 4 < b.size(); ++i) {
    if (b[i] != 0 || b[i + 1] != 0 || b[i + 2] != 1) continue;
    const uint8_t* nal = b.data() + i + 3;
    const uint32_t size = static_cast<uint32_t>(b.size() - i - 3);
    const uint8_t type = nal[0] & 0x1F;
    if (type == 7) {
      SPL_H264::H264HdrSeqParSet sps;
      if (sps.ParseNal(nal, size)) sets_->Store(sps);
    } else if (type == 8) {
      SPL_H264::H264HdrPictParSet pps;
      if (pps.ParseNal(nal, size, sets_->GetSeqParSet(0)) || pps.ParseNal(nal, size)) sets_->Store(pps);
    } else if (type == 1 || type == 5) {
      SPL_H264::H264HdrSlice slice;
      if (!slice.ParseNal(nal, size, *sets_)) return std::nullopt;
      const SPL_H264::H264HdrPictParSet* pps = sets_->GetPictParSet(slice.pic_parameter_set_id);
      const SPL_H264::H264HdrSeqParSet* sps = pps ? sets_->GetSeqParSet(pps->seq_parameter_set_id) : nullptr;
      if (!sps || sps->pic_order_cnt_type != 0) return std::nullopt;
      if (slice.IsIdr()) {
        previousMsb_ = previousLsb_ = 0;
        idrSlot_ = lastSlot_ + 1;
      }
      // PicOrderCntMsb as the decoder derives it: the least significant
      // bits wrap around against the last reference picture's.
      const int64_t max = sps->MaxPicOrderCntLsb();
      const int64_t lsb = slice.pic_order_cnt_lsb;
      int64_t msb = previousMsb_;
      if (lsb < previousLsb_ && previousLsb_ - lsb >= max / 2) msb += max;
      else if (lsb > previousLsb_ && lsb - previousLsb_ > max / 2) msb -= max;
      if (slice.nal_ref_idc != 0) {
        previousMsb_ = msb;
        previousLsb_ = lsb;
      }
      // Two order counts per frame (one per field).
      const int64_t slot = idrSlot_ + (msb + lsb) / 2;
      lastSlot_ = std::max(lastSlot_, slot);
      return slot;
    }
  }
  return std::nullopt;
}

std::optional<int64_t> ElementaryClock::VopTicks(const PictureUnit& unit) {
  // The picture's time is its first VOP's. A VOP after it in the unit (a
  // not-coded one, which is no picture of its own) still moves the seconds
  // of the anchors on.
  const std::vector<uint8_t>& b = unit.bytes;
  std::optional<int64_t> first;
  for (size_t i = 0; i + 4 < b.size(); ++i) {
    if (b[i] != 0 || b[i + 1] != 0 || b[i + 2] != 1 || b[i + 3] != 0xB6) continue;
    const std::optional<int64_t> ticks = ReadVopTicks(b.data() + i + 4, b.size() - i - 4);
    if (!first) {
      if (!ticks) return std::nullopt;
      first = ticks;
    }
  }
  return first;
}

std::optional<int64_t> ElementaryClock::ReadVopTicks(const uint8_t* header, size_t size) {
  Bits bits(header, size);
  const uint32_t type = bits.Read(2);  // 2: B VOP
  int64_t seconds = 0;
  while (bits.Read(1) == 1) {
    // A damaged VOP header reads as endless seconds: not a time.
    if (bits.Past() || ++seconds > 3600) return std::nullopt;
  }
  if (bits.Read(1) != 1) return std::nullopt;  // marker
  const int64_t increment = bits.Read(SPL_MPEG4::TimeIncrementBits(static_cast<uint16_t>(vopResolution_)));
  if (increment >= vopResolution_) return std::nullopt;
  // Past this many seconds the time is damage, not a stream.
  constexpr int64_t kMaxSeconds = 10'000'000;
  if (anchorSeconds_ + seconds > kMaxSeconds) return std::nullopt;
  int64_t base;
  if (type == 2) {
    base = previousAnchorSeconds_ + seconds;
  } else {
    previousAnchorSeconds_ = anchorSeconds_;
    anchorSeconds_ += seconds;
    base = anchorSeconds_;
  }
  return base * vopResolution_ + increment;
}

REFERENCE_TIME ElementaryClock::Next(const PictureUnit& unit) {
  int64_t slot = pictures_;
  if (codec_ == outside::VideoCodec::Mpeg1 || codec_ == outside::VideoCodec::Mpeg2) {
    const MpegPictureStart start = ReadMpegUnit(unit.bytes);
    lostTime_.reset();
    if (start.newGroup || groupPending_) {
      groupBase_ = pictures_;
      if (lostOpeningReference_) lostTime_ = period_.Times(groupBase_ + *lostOpeningReference_);
    }
    pictures_ += lostOpening_;
    lostOpening_ = 0;
    lostOpeningReference_.reset();
    groupPending_ = start.groupAfter;
    if (start.temporalReference) slot = groupBase_ + *start.temporalReference;
    // A lost picture that opened its group counts in that group.
    (start.groupAfter ? lostOpening_ : pictures_) += start.lostPictures;
    if (start.groupAfter)
      lostOpeningReference_ = start.lostReference;
    else if (start.lostReference)
      lostTime_ = std::max(lostTime_.value_or(0), period_.Times(groupBase_ + *start.lostReference));
  } else if (codec_ == outside::VideoCodec::H264) {
    if (const std::optional<int64_t> h264 = H264Slot(unit)) slot = *h264;
  } else if (codec_ == outside::VideoCodec::Mpeg4 && vopResolution_ > 0 && vopResolution_ <= 0xFFFF) {
    if (const std::optional<int64_t> ticks = VopTicks(unit)) {
      if (!firstTicks_) firstTicks_ = *ticks;
      ++pictures_;
      return (*ticks - *firstTicks_) * 10'000'000 / vopResolution_;
    }
  }
  ++pictures_;
  // Damaged order counts can ask for any slot: the time saturates.
  return period_.Times(slot);
}

}  // namespace quellmar
