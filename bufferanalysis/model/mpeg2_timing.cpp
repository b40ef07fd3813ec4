// Picture timing of MPEG-1/2 video: arrival from vbv_delay (or back to back
// at the bit rate when vbv_delay is 0xFFFF), removal one frame period apart
// with the repeated fields of 3:2 pull-down.

#include <algorithm>
#include <cmath>

#include "bufferanalysis/model/header_items.h"
#include "bufferanalysis/model/picture_timing.h"
#include "bufferanalysis/model/timing_items.h"

namespace vessrin {

namespace {

constexpr uint16_t kVbvDelayUnset = 0xFFFF;

// The end of the stream bounds the last picture like a following header.
bool IsBoundary(int32_t code) {
  return code == kItemMpeg2SequenceHeader || code == kItemMpeg2PictureHeader || code == kItemMpeg2Gop ||
         code == kItemStreamEnd;
}

int32_t NextBoundary(const Items& items, int32_t a) {
  for (int32_t k = std::max(a + 1, 0); k < ItemCount(items); ++k)
    if (IsBoundary(CodeAt(items, k))) return k;
  return -1;
}

int32_t ZeroCountAt(const Items& items, int32_t k) {
  const HeaderItem* item = ItemAt(items, k);
  return item ? item->zeroCount : 0;
}

int32_t FirstSequenceHeader(const Items& items) {
  for (int32_t k = 0; k < ItemCount(items); ++k)
    if (CodeAt(items, k) == kItemMpeg2SequenceHeader) return k;
  return -1;
}

}  // namespace

HRESULT TimeMpeg2(const Items& items, PictureTimingTable* table, BufferParams* params, const Notifier& notify) {
  table->Clear();
  const int32_t first = FirstSequenceHeader(items);
  if (first < 0) return E_FAIL;

  auto fail = [&] {
    table->Clear();
    if (notify) notify(kHrdMissingText, kErrorCaption);
    return E_FAIL;
  };

  double frameRate = 0;   // h
  int64_t bitRate = 0;    // e
  int64_t bufferBytes = 0;  // g
  int32_t lowDelay = 0;   // d
  int32_t type = 0;       // b
  int32_t progressive = 0;  // c
  int32_t repeatFirst = 0;  // q
  int32_t anchorRepeat = 0;  // r
  uint16_t vbvDelay = 0;  // f
  double arrival = 0;     // A
  double removal = 0;     // T
  int32_t extra = 0;      // x

  int32_t a = first;
  for (;;) {
    const int32_t l = NextBoundary(items, a);
    if (l < 0 || a >= l || a < 0) break;
    extra = ZeroCountAt(items, l);
    const int32_t passStart = a;
    int64_t size = 0;
    bool picture = false;

    const int32_t code = CodeAt(items, a);
    if (code == kItemMpeg2SequenceHeader || code == kItemMpeg2Gop) {
      for (int32_t k = a; k < l; ++k) {
        const HeaderItem* item = ItemAt(items, k);
        if (const auto* ext = ItemAs<Mpeg2SequenceExtensionItem>(item)) {
          lowDelay = ext->header.low_delay;
          size += SizeAt(items, k);
        } else if (const auto* seq = ItemAs<Mpeg2SequenceHeaderItem>(item)) {
          frameRate = std::max(frameRate, SPL_VES::FrameRateValueOf(seq->header.frame_rate_code));
          bitRate = std::max<int64_t>(bitRate, int64_t{seq->header.bit_rate_value} * 400);
          bufferBytes = std::max<int64_t>(bufferBytes, int64_t{seq->header.vbv_buffer_size} * 2048);
          size += SizeAt(items, k);
        }
      }
      a = l;
    }
    if (CodeAt(items, a) == kItemMpeg2Gop) {
      if (!HasSize(items, a)) break;
      size += SizeAt(items, a);
      ++a;
    }
    if (CodeAt(items, a) == kItemMpeg2PictureHeader) {
      const int32_t end = NextBoundary(items, a);
      extra = ZeroCountAt(items, end);
      for (int32_t k = a; k < end; ++k) {
        const HeaderItem* item = ItemAt(items, k);
        if (const auto* pic = ItemAs<Mpeg2PictureHeaderItem>(item)) {
          vbvDelay = pic->header.vbv_delay;
          type = pic->header.picture_coding_type;
          if (type < 1 || type > 4) type = 0;
          size += SizeAt(items, k);
          picture = true;
        } else if (const auto* ext = ItemAs<Mpeg2PictureCodingExtensionItem>(item)) {
          repeatFirst = ext->header.repeat_first_field;
          progressive = ext->header.progressive_frame;
          size += SizeAt(items, k);
        }
      }
      a = end;
    }
    // A pass that recognised nothing at its cursor (a damaged stream, say a
    // GOP followed by an extension) still moves on.
    if (a == passStart) a = l;

    // Without a usable frame rate (or, for streams without vbv_delay, bit
    // rate) the times would be infinite.
    if (!(frameRate > 0)) return fail();
    double period = 1 / frameRate;
    const bool anchor = type == 1 || type == 2;
    if (anchor) {
      if (anchorRepeat != 0 && progressive != 0 && lowDelay == 0) period = 1.5 / frameRate;
      if (progressive != 0 && lowDelay == 0) anchorRepeat = repeatFirst;
    }
    if (type == 3 && repeatFirst != 0 && progressive != 0 && lowDelay == 0) period = 1.5 / frameRate;
    if (anchor && progressive != 0 && lowDelay != 0 && repeatFirst != 0) period *= 1.5;

    if (vbvDelay != kVbvDelayUnset) arrival = removal - vbvDelay / 90000.0;
    if (picture) table->AppendMpeg2(arrival, removal, LowBits(size), type, extra);
    if (vbvDelay == kVbvDelayUnset) {
      if (bitRate <= 0) return fail();
      arrival += static_cast<double>(size) * 8 / static_cast<double>(bitRate);
    }
    removal += period;
  }
  // The models fill the buffer at the bit rate.
  if (table->Count() > 0 && bitRate <= 0) return fail();
  params->bufferBytes = static_cast<int32_t>(bufferBytes);
  params->frameRate = frameRate;
  params->bitRate = static_cast<int32_t>(bitRate);
  return S_OK;
}

bool IsMpeg2ConstantRate(const Items& items) {
  const int32_t first = FirstSequenceHeader(items);
  if (first < 0) return true;
  int32_t a = NextBoundary(items, first);
  if (a < 0) return true;
  if (CodeAt(items, a) != kItemMpeg2PictureHeader) a = NextBoundary(items, a);
  const auto* pic = ItemAs<Mpeg2PictureHeaderItem>(ItemAt(items, a));
  return !(pic && pic->header.vbv_delay == kVbvDelayUnset);
}

}  // namespace vessrin
