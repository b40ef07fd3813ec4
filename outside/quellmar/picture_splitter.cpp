#include "outside/quellmar/picture_splitter.h"

#include <algorithm>

namespace quellmar {
namespace {

using outside::VideoCodec;

// Bits of a byte string read from its start; 0 past the end.
class BitPeek {
 public:
  BitPeek(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint32_t Bit() {
    const size_t byte = bit_ >> 3;
    const uint32_t v = byte < size_ ? (data_[byte] >> (7 - (bit_ & 7))) & 1u : 0u;
    ++bit_;
    return v;
  }
  // An unsigned Exp-Golomb code; a run of zeros too long for a header field
  // reads as an impossible value.
  uint32_t Ue() {
    int zeros = 0;
    while (Bit() == 0) {
      if (++zeros > 31) return UINT32_MAX;
    }
    uint32_t value = 0;
    for (int i = 0; i < zeros; ++i) value = value << 1 | Bit();
    return (1u << zeros) - 1 + value;
  }
  uint32_t Bits(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 1 | Bit();
    return v;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t bit_ = 0;
};

}  // namespace

PictureSplitter::PictureSplitter(VideoCodec codec, Sink sink) : codec_(codec), sink_(std::move(sink)) {}

void PictureSplitter::Reset() {
  pending_.clear();
  pendingStart_ = 0;
  scanned_ = 0;
  marks_.clear();
  hasPicture_ = sync_ = pictureOpen_ = false;
  fields_ = 0;
  lastUnitStart_.reset();
}

void PictureSplitter::Push(const uint8_t* data, size_t size, int64_t packetOffset, bool pesStart,
                           std::optional<int64_t> pts) {
  if (size == 0) return;
  const uint64_t position = pendingStart_ + pending_.size();
  if (marks_.empty() || pesStart || marks_.back().packetOffset != packetOffset)
    marks_.push_back({position, packetOffset, pesStart ? pts : std::nullopt});
  pending_.insert(pending_.end(), data, data + size);
  Scan(false);
  if (pending_.size() > kMaxUnitBytes) Emit(pending_.size());
}

void PictureSplitter::Finish() {
  Scan(true);
  if (!pending_.empty()) Emit(pending_.size());
  Reset();
}

bool PictureSplitter::IsStartCode(size_t at) const {
  const uint8_t* p = pending_.data() + at;
  if (p[0] != 0 || p[1] != 0) return false;
  if (codec_ == VideoCodec::H263) return (p[2] & 0xFC) == 0x80;
  return p[2] == 1;
}

void PictureSplitter::Scan(bool final) {
  size_t i = scanned_;
  while (i + 3 <= pending_.size()) {
    if (!final && i + kLookahead > pending_.size()) break;
    if (!IsStartCode(i)) {
      ++i;
      continue;
    }
    if (StartsUnit(i)) {
      size_t cut = i;
      // A four-byte H.264 start code goes with the unit it starts.
      if (codec_ == VideoCodec::H264 && cut > 0 && pending_[cut - 1] == 0) --cut;
      if (cut > 0) {
        Emit(cut);
        i -= cut;
      }
    }
    Apply(i);
    i += 3;
  }
  scanned_ = i;
}

bool PictureSplitter::StartsUnit(size_t at) const {
  if (!hasPicture_) return false;
  const uint8_t* p = pending_.data() + at;
  const uint8_t code = p[3];
  switch (codec_) {
    case VideoCodec::Mpeg1:
    case VideoCodec::Mpeg2:
      if (code == 0xB3 || code == 0xB8) return true;
      // The second field of a pair stays with the first.
      return code == 0x00 && fields_ != 1;
    case VideoCodec::H264: {
      const uint8_t type = code & 0x1F;
      if (type == 1 || type == 5) return (p[4] & 0x80) != 0;  // first_mb_in_slice == 0
      return type == 6 || type == 7 || type == 8 || type == 9 || (type >= 14 && type <= 18);
    }
    case VideoCodec::Mpeg4:
      return code == 0xB0 || code == 0xB3 || code == 0xB6 || code <= 0x2F;
    case VideoCodec::Vc1:
      return code == 0x0F || code == 0x0E || code == 0x0D;
    case VideoCodec::H263:
      return true;
  }
  return false;
}

void PictureSplitter::Apply(size_t at) {
  const uint8_t* p = pending_.data() + at;
  const size_t avail = pending_.size() - at;
  const uint8_t code = p[3];
  const bool first = !hasPicture_;
  switch (codec_) {
    case VideoCodec::Mpeg1:
    case VideoCodec::Mpeg2:
      if (code == 0x00) {
        if (first && avail > 5) sync_ = ((p[5] >> 3) & 7) == 1;
        hasPicture_ = true;
        pictureOpen_ = true;
      } else if (code == 0xB5 && pictureOpen_ && avail > 6 && (p[4] >> 4) == 8) {
        fields_ = (p[6] & 3) == 3 ? 2 : fields_ + 1;
        pictureOpen_ = false;
      }
      break;
    case VideoCodec::H264: {
      const uint8_t type = code & 0x1F;
      if (type == 1 || type == 5) {
        if (first) {
          BitPeek bits(p + 4, avail - 4);
          bits.Ue();  // first_mb_in_slice
          const uint32_t sliceType = bits.Ue() % 5;
          sync_ = type == 5 || sliceType == 2 || sliceType == 4;
        }
        hasPicture_ = true;
      }
      break;
    }
    case VideoCodec::Mpeg4:
      if (code == 0xB6) {
        if (first && avail > 4) sync_ = (p[4] >> 6) == 0;
        hasPicture_ = true;
      }
      break;
    case VideoCodec::Vc1:
      if (code == 0x0E && first) sync_ = true;
      if (code == 0x0D) hasPicture_ = true;
      break;
    case VideoCodec::H263: {
      BitPeek bits(p, avail);
      bits.Bits(22 + 8);  // picture start code, temporal reference
      bits.Bits(5);       // marker, zero, split screen, document camera, freeze
      const uint32_t format = bits.Bits(3);
      // An extended type is not read; its first picture is intra.
      if (first) sync_ = format == 7 ? lastUnitStart_ == std::nullopt : bits.Bit() == 0;
      hasPicture_ = true;
      break;
    }
  }
}

void PictureSplitter::Emit(size_t end) {
  PictureUnit unit;
  const uint64_t start = pendingStart_;
  // The packet holding the first byte, and the time of a PES that began
  // after the previous unit's start and not after this one's.
  for (const Mark& m : marks_) {
    if (m.position > start) break;
    unit.packetOffset = m.packetOffset;
    if (m.pts && (!lastUnitStart_ || m.position > *lastUnitStart_)) unit.pts = m.pts;
  }
  unit.sync = sync_;
  unit.streamPosition = start;
  unit.bytes.assign(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(end));
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(end));
  pendingStart_ += end;
  scanned_ = scanned_ > end ? scanned_ - end : 0;
  lastUnitStart_ = start;
  // Marks wholly before the next unit's first byte are done with.
  while (marks_.size() > 1 && marks_[1].position <= pendingStart_) marks_.pop_front();
  hasPicture_ = sync_ = pictureOpen_ = false;
  fields_ = 0;
  sink_(std::move(unit));
}

}  // namespace quellmar
