/*
 * Fills missing stamps from two carried values, the running decoding time and the last reference
 * PTS, so Fill depends on decoding order; Reset forgets both.
 */
#include "spl/mpeg_stamp_filling.h"

namespace SPL {
namespace {

// Whether stamp a comes after stamp b on the 33-bit clock.
bool After(int64_t a, int64_t b) {
  const int64_t wrap = MpegStampFilling::kPtsWrap;
  // The second modulo makes a negative difference positive: a = 5, b = kPtsWrap - 5 gives 10, so a
  // counts as later across the wrap.
  const int64_t ahead = ((a - b) % wrap + wrap) % wrap;
  return ahead > 0 && ahead < wrap / 2;
}

}  // namespace

MpegStampFilling::MpegStampFilling(int64_t periodTicks, int64_t periodDen, bool reorders)
    : periodTicks_(periodTicks > 0 ? periodTicks : 0),
      periodDen_(periodDen > 0 ? periodDen : 1),
      duration_(periodTicks_ / periodDen_),
      reorders_(reorders) {}

int64_t MpegStampFilling::OnePictureAfter(int64_t pts) const {
  if (periodTicks_ == 0 || periodTicks_ % periodDen_ == 0) return pts + duration_;
  auto nearest = [](int64_t a, int64_t b) { return (a + b / 2) / b; };
  // With a period of 3003/2, 0 steps to 1502 and then to 3003, so rounding does not accumulate.
  const int64_t slot = nearest(pts * periodDen_, periodTicks_);
  return nearest((slot + 1) * periodTicks_, periodDen_) + pts - nearest(slot * periodTicks_, periodDen_);
}

void MpegStampFilling::Fill(bool reference, std::optional<int64_t>& pts, std::optional<int64_t>& dts) {
  if (!dts) dts = pts;
  bool delayed = reorders_ && reference;
  // Equal stamps on a reference picture cannot be its decoding time.
  if (delayed && pts && *dts == *pts) dts.reset();
  if (pts && dts && After(*pts, *dts)) delayed = true;
  if (delayed) {
    if (!dts) dts = referencePts_;
    if (!dts) dts = running_;
    if (dts) running_ = (*dts + duration_) % kPtsWrap;
    // Stored even when empty, so the next reference without a DTS falls back to running_, not an
    // older PTS.
    referencePts_ = pts;
  } else {
    if (!pts) pts = dts;
    if (!pts) pts = running_;
    dts = pts;
    if (pts) running_ = OnePictureAfter(*pts) % kPtsWrap;
  }
}

void MpegStampFilling::Reset() {
  running_.reset();
  referencePts_.reset();
}

}  // namespace SPL
