// Picture timing of VC-1 advanced profile from the sequence layer's leaky
// bucket and frame rate and the entry point's initial fullness.

#include <algorithm>
#include <limits>

#include "bufferanalysis/model/header_items.h"
#include "bufferanalysis/model/picture_timing.h"
#include "bufferanalysis/model/timing_items.h"

namespace vessrin {

namespace {

// The buffer size and bit rate are returned as int32_t, so larger results are refused rather than
// cut.
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Frames per second of the sequence layer's frame-rate fields; 0 when they
// name none.
double FrameRateOf(const SPL_VC1::VC1HdrSequenceLayer& seq) {
  // With framerateind set the rate counts in steps of 1/32: framerate_exp 799 gives 800 / 32 = 25.
  if (seq.framerateind) return (seq.framerate_exp + 1) / 32.0;
  static constexpr double kNumerators[] = {24000, 25000, 30000, 50000, 60000, 48000, 72000};
  if (seq.frameratenr < 1 || seq.frameratenr > 7) return 0;
  const double numerator = kNumerators[seq.frameratenr - 1];
  // Numerator code 2 with denominator code 1 gives 25000 * 0.001 = 25; codes 3 and 2 give 30000 /
  // 1001, about 29.97.
  if (seq.frameratedr == 1) return numerator * 0.001;
  if (seq.frameratedr == 2) return numerator / 1001;
  return 0;
}

int32_t FirstSequenceLayer(const Items& items) {
  for (int32_t k = 0; k < ItemCount(items); ++k)
    if (CodeAt(items, k) == kItemVc1SequenceLayer) return k;
  return -1;
}

}  // namespace

// Returns the exclusive end of the segment that begins at item a, or -1 when no end follows. With
// sequence layer, entry point, picture, picture and stream end at 0 to 4, a start of -1 gives 3,
// then 3 gives 4, and 4 gives -1.
int32_t Vc1SegmentEnd(const Items& items, int32_t a) {
  const int32_t n = ItemCount(items);
  bool headers = false;
  for (int32_t k = std::max(a + 1, 0); k < n; ++k) {
    const int32_t code = CodeAt(items, k);
    if (code == kItemStreamEnd) return k;
    // A later sequence layer opens a new segment, while one met from the start of the list (a of 0
    // or below) belongs to the first segment.
    if (a > 0 && code == kItemVc1SequenceLayer) return k;
    if (code == kItemVc1EntryPoint || code == kItemVc1SequenceLayer) headers = true;
    if (code == kItemVc1PictureLayer) {
      // Without headers in between, the picture found starts the next segment. After headers it
      // belongs to this one, which then runs on to the next picture or stream end.
      if (!headers) return k;
      for (int32_t m = k + 1; m < n; ++m)
        if (CodeAt(items, m) == kItemVc1PictureLayer || CodeAt(items, m) == kItemStreamEnd) return m;
      return -1;
    }
  }
  return -1;
}

// Walks the items segment by segment and appends a row of removal time and byte size for a segment
// with a picture. The table is emptied on failure, and params is written only on success.
HRESULT TimeVc1(const Items& items, PictureTimingTable* table, BufferParams* params, const Notifier& notify) {
  table->Clear();
  const int32_t first = FirstSequenceLayer(items);
  if (first < 0) return E_FAIL;

  auto fail = [&] {
    table->Clear();
    if (notify) notify(kHrdMissingText, kErrorCaption);
    return E_FAIL;
  };

  int64_t bitRate = 0;
  int64_t bufferBytes = 0;
  double frameRate = 0;
  double initialFullness = 0;  // bytes
  bool leakyBuckets = false;
  int32_t pulldown = 0, interlace = 0, psf = 0, rff = 0, rptfrm = 0;
  double removal = 0;
  bool firstRow = true;

  int32_t a = first - 1;
  for (;;) {
    const int32_t e = Vc1SegmentEnd(items, a);
    if (e < 0) break;
    // a is -1 when the list opens with the sequence layer, so the item walk is clamped to 0.
    const int32_t i = std::max(a, 0);
    if (i >= e) break;
    int64_t size = 0;
    bool picture = false;
    for (int32_t k = i; k < e; ++k) {
      const HeaderItem* item = ItemAt(items, k);
      if (const auto* seqItem = ItemAs<Vc1SequenceLayerItem>(item)) {
        const auto& seq = seqItem->header;
        if (!seq.hrd_param_flag || seq.hrd_num_leaky_buckets == 0) return fail();
        psf = seq.psf;
        pulldown = seq.pulldown;
        interlace = seq.interlace;
        leakyBuckets = true;
        // Shifts of up to 21 and 19 bits on 16-bit values stay within 64 bits.
        bitRate = (int64_t{seq.hrd_rate[0]} + 1) << (6 + (seq.bit_rate_exponent & 15));
        // A value of 62499 with exponent 3 gives 62500 << 7 = 8,000,000 bits, which is 1,000,000
        // bytes.
        bufferBytes = ((int64_t{seq.hrd_buffer[0]} + 1) << (4 + (seq.buffer_size_exponent & 15))) / 8;
        if (bitRate > kInt32Max || bufferBytes > kInt32Max) return fail();
        if (!seq.framerate_flag || !seq.display_ext) return fail();
        frameRate = FrameRateOf(seq);
        if (!(frameRate > 0)) return fail();
      } else if (const auto* entry = ItemAs<Vc1EntryPointItem>(item)) {
        // The fullness is a share of the buffer, so the sequence layer must come first. With
        // 1,000,000 bytes, a coded 127 gives 128 * 1,000,000 / 256 = 500,000.
        if (leakyBuckets)
          initialFullness = static_cast<double>((int64_t{entry->header.hrd_fullness[0]} + 1) * bufferBytes / 256);
      } else if (const auto* pic = ItemAs<Vc1PictureLayerItem>(item)) {
        rff = pic->header.rff;
        rptfrm = pic->header.rptfrm;
        picture = true;
      }
      // Header items in the segment count towards the size as well as the picture itself.
      size += SizeAt(items, k);
    }
    // The rate is 0 until a sequence layer has been read, and the first removal time divides by
    // it.
    if (bitRate <= 0) return fail();
    if (firstRow) {
      removal = initialFullness * 8 / static_cast<double>(bitRate);
    } else {
      const double period = 1 / frameRate;
      if (pulldown == 0)
        removal += period;
      else if (interlace == 0 || psf != 0)
        removal += period * (1 + rptfrm);
      else
        removal += rff ? 2 * period : period;
    }
    if (picture) {
      table->AppendVc1(removal, LowBits(size));
      firstRow = false;
    }
    a = e;
  }
  params->bufferBytes = static_cast<int32_t>(bufferBytes);
  params->frameRate = frameRate;
  params->bitRate = static_cast<int32_t>(bitRate);
  return S_OK;
}

}  // namespace vessrin
