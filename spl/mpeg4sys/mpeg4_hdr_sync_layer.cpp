#include "spl/mpeg4sys/mpeg4_hdr_sync_layer.h"

#include <bit>
#include <cstring>

namespace SPL_MPEG4 {

namespace {

// Reads the header's fields from one 64-bit window, loaded again only when a
// field runs past the bits left in it: a header of up to 57 bits is one
// load. Bounded, bits past the data read as zeros and the position goes on
// counting, as with SPL::BitstreamReader, so the parse checks the end once.
// Unbounded, for a header that lies whole in the data with 8 bytes to spare
// after its last bit, the loads have no bounds to check (cheaper than a
// bounded reader told of no end, whose loads keep their check and their
// byte-wise rest).
template <bool kBounded>
class WindowReader {
 public:
  WindowReader(const uint8_t* data, uint32_t size) : data_(data), size_(size), window_(Load(0)) {}

  // The next n bits (0 to 32; more count as 32), right-aligned.
  uint32_t Read(uint32_t n) {
    if (n == 0) return 0;
    if (n > 32) n = 32;
    if (n > left_) {
      window_ = Load(position_ >> 3) << (position_ & 7);
      left_ = 64 - static_cast<uint32_t>(position_ & 7);
    }
    const auto v = static_cast<uint32_t>(window_ >> (64 - n));
    window_ <<= n;
    left_ -= n;
    position_ += n;
    return v;
  }
  bool Flag() { return Read(1) != 0; }
  // n bits (0 to 64): as two reads when wider than 32.
  uint64_t Read64(uint32_t n) {
    if (n <= 32) return Read(n);
    const uint64_t high = Read(n - 32);
    return high << 32 | Read(32);
  }

  bool Overrun() const { return position_ > uint64_t{size_} * 8; }
  uint64_t Position() const { return position_; }

 private:
  // Eight bytes from `byte` on, big-endian, zeros past the end.
  uint64_t Load(uint64_t byte) const {
    if (!kBounded || byte + 8 <= size_) {
      uint64_t w;
      std::memcpy(&w, data_ + byte, 8);
      if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
      return w;
    }
    uint64_t w = 0;
    for (uint64_t i = byte; i < byte + 8; ++i) w = w << 8 | (i < size_ ? data_[i] : 0);
    return w;
  }

  const uint8_t* data_;
  uint32_t size_;
  uint64_t window_;
  uint64_t position_ = 0;
  uint32_t left_ = 64;
};

}  // namespace

bool MPEG4HdrSyncLayer::Parse(const uint8_t* data, uint32_t size) {
  (void)data, (void)size;
  Reset();
  return false;
}

bool MPEG4HdrSyncLayer::WithinLimits(const MPEG4DescriptorSLConfig& sl) {
  return sl.timeStampLength <= sl.kMaxTimeStampLength && sl.OCRLength <= sl.kMaxOCRLength &&
         sl.AU_Length <= sl.kMaxAULength && sl.instantBitrateLength <= sl.kMaxInstantBitrateLength &&
         sl.AU_seqNumLength <= sl.kMaxSeqNumLength && sl.packetSeqNumLength <= sl.kMaxSeqNumLength;
}

uint32_t MPEG4HdrSyncLayer::LongestBits(const MPEG4DescriptorSLConfig& sl) {
  // Fields read as 32 bits at most, but the clocks and stamps.
  const auto field = [](uint32_t n) { return n > 32 ? 32u : n; };
  uint32_t bits = (sl.useAccessUnitStartFlag ? 1 : 0) + (sl.useAccessUnitEndFlag ? 1 : 0) + (sl.OCRLength > 0 ? 1 : 0) +
                  (sl.useIdleFlag ? 1 : 0) + (sl.usePaddingFlag ? 1 + 3 : 0);
  bits += field(sl.packetSeqNumLength) + (sl.degradationPriorityLength > 0 ? 1 + field(sl.degradationPriorityLength) : 0);
  bits += sl.OCRLength;
  if (sl.useAccessUnitStartFlag) {
    bits += (sl.useRandomAccessPointFlag ? 1 : 0) + field(sl.AU_seqNumLength);
    if (sl.useTimeStampsFlag) bits += 2 + 2u * sl.timeStampLength;
    if (sl.instantBitrateLength > 0) bits += 1 + field(sl.instantBitrateLength);
    bits += field(sl.AU_Length);
  }
  return bits;
}

template <class Reader>
void MPEG4HdrSyncLayer::ReadFields(Reader& r, const MPEG4DescriptorSLConfig& sl) {
  if (sl.useAccessUnitStartFlag) accessUnitStartFlag = r.Flag();
  if (sl.useAccessUnitEndFlag) accessUnitEndFlag = r.Flag();
  if (sl.OCRLength > 0) OCRflag = r.Flag();
  if (sl.useIdleFlag) idleFlag = r.Flag();
  if (sl.usePaddingFlag) paddingFlag = r.Flag();
  if (paddingFlag) paddingBits = static_cast<uint8_t>(r.Read(3));
  if (!idleFlag && (!paddingFlag || paddingBits != 0)) {
    if (sl.packetSeqNumLength > 0) packetSequenceNumber = static_cast<uint16_t>(r.Read(sl.packetSeqNumLength));
    if (sl.degradationPriorityLength > 0) {
      DegPrioflag = r.Flag();
      if (DegPrioflag) degradationPriority = static_cast<uint16_t>(r.Read(sl.degradationPriorityLength));
    }
    if (OCRflag) objectClockReference = static_cast<int64_t>(r.Read64(sl.OCRLength));
    if (accessUnitStartFlag) {
      if (sl.useRandomAccessPointFlag) randomAccessPointFlag = r.Flag();
      if (sl.AU_seqNumLength > 0) AU_sequenceNumber = static_cast<uint16_t>(r.Read(sl.AU_seqNumLength));
      if (sl.useTimeStampsFlag) {
        decodingTimeStampFlag = r.Flag();
        compositionTimeStampFlag = r.Flag();
      }
      if (sl.instantBitrateLength > 0) instantBitrateFlag = r.Flag();
      if (decodingTimeStampFlag) decodingTimeStamp = static_cast<int64_t>(r.Read64(sl.timeStampLength));
      if (compositionTimeStampFlag) compositionTimeStamp = static_cast<int64_t>(r.Read64(sl.timeStampLength));
      if (sl.AU_Length > 0) accessUnitLength = r.Read(sl.AU_Length);
      if (instantBitrateFlag) instantBitrate = r.Read(sl.instantBitrateLength);
    }
  }
}

bool MPEG4HdrSyncLayer::ParseInContext(const uint8_t* data, int32_t size, const MPEG4DescriptorSLConfig& sl) {
  // Not through the virtual Reset: this runs once per SL packet.
  *this = MPEG4HdrSyncLayer();
  if (!data || size < 0) return false;
  // A configuration that was not read within its limits lays out nothing
  // this header can hold.
  if (!WithinLimits(sl)) return false;
  WindowReader<true> r(data, static_cast<uint32_t>(size));
  ReadFields(r, sl);
  if (r.Overrun()) {
    truncated_ = true;
    return false;
  }
  headerLength = static_cast<int32_t>((r.Position() + 7) / 8);
  valid_ = true;
  return true;
}

void MPEG4HdrSyncLayer::ParseWhole(const uint8_t* data, const MPEG4DescriptorSLConfig& sl) {
  *this = MPEG4HdrSyncLayer();
  WindowReader<false> r(data, 0);
  ReadFields(r, sl);
  headerLength = static_cast<int32_t>((r.Position() + 7) / 8);
  valid_ = true;
}

}  // namespace SPL_MPEG4
