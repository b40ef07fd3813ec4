#pragma once
// FFmpeg's filling of the PES stamps an MPEG-1/2 picture lacks (a program
// stream stamps only the first picture starting in each packet), in
// decoding order, on the 90 kHz clock. A reference picture (I, P) without
// a DTS takes the PTS of the reference before it, or else the running
// decoding time; a B picture without a PTS takes the running time; each
// picture moves the running time to its own plus one period. A reference
// picture is shown when the next one is decoded: one without a PTS at that
// one's DTS.

#include <cstdint>
#include <optional>

namespace SPL {

class MpegStampFilling {
 public:
  static constexpr int64_t kPtsWrap = int64_t{1} << 33;

  // The picture period: periodTicks / periodDen ticks of 90 kHz.
  // reorders: the stream may hold B pictures (all but low-delay MPEG-2).
  MpegStampFilling(int64_t periodTicks, int64_t periodDen, bool reorders);

  // The next picture's stamps, in decoding order; they come back filled.
  // A PES packet with a PTS alone is read as stamped with both.
  void Fill(bool reference, std::optional<int64_t>& pts, std::optional<int64_t>& dts);
  // The stream holds B pictures after all.
  void Reorders() { reorders_ = true; }
  // A presentation time one picture on, as FFmpeg steps it: on the grid of
  // whole pictures from time 0, rounded to the nearest tick.
  int64_t OnePictureAfter(int64_t pts) const;
  // The running decoding time: the next picture's, if known.
  std::optional<int64_t> Running() const { return running_; }
  // The reading restarts elsewhere.
  void Reset();

 private:
  // The picture period in ticks: periodTicks_ / periodDen_ exactly, and
  // duration_ rounded down (a reference picture's step).
  int64_t periodTicks_;
  int64_t periodDen_;
  int64_t duration_;
  bool reorders_;
  std::optional<int64_t> running_;       // the next picture's decoding time
  std::optional<int64_t> referencePts_;  // the last reference picture's PTS
};

}  // namespace SPL
