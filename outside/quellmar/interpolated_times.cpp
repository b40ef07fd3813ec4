#include "outside/quellmar/interpolated_times.h"

namespace quellmar {
namespace {

constexpr int64_t kWrap = int64_t{1} << 33;
constexpr int64_t kTicksPerSecond = 90'000;

enum class Coding { Unknown, I, P, B };

// The coding type in a unit's first picture header.
Coding CodingOf(const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i + 5 < bytes.size(); ++i) {
    if (bytes[i] != 0 || bytes[i + 1] != 0 || bytes[i + 2] != 1 || bytes[i + 3] != 0x00) continue;
    switch ((bytes[i + 5] >> 3) & 7) {
      case 1: return Coding::I;
      case 2: return Coding::P;
      case 3: return Coding::B;
      default: return Coding::Unknown;
    }
  }
  return Coding::Unknown;
}

// Whether stamp a comes after stamp b on the 33-bit clock.
bool After(int64_t a, int64_t b) {
  const int64_t ahead = ((a - b) % kWrap + kWrap) % kWrap;
  return ahead > 0 && ahead < kWrap / 2;
}

}  // namespace

InterpolatedTimes::InterpolatedTimes(Period period, bool reorders)
    : periodTicks_(period.num * kTicksPerSecond),
      periodDen_(period.den),
      duration_(periodTicks_ / periodDen_),
      reorders_(reorders) {}

std::unique_ptr<InterpolatedTimes> InterpolatedTimes::ForHeaders(const std::vector<uint8_t>& headers) {
  // Picture lengths by frame_rate_code.
  static constexpr Period kPeriods[9] = {{0, 1},    {1001, 24000}, {1, 24},       {1, 25}, {1001, 30000},
                                         {1, 30},   {1, 50},       {1001, 60000}, {1, 60}};
  std::optional<Period> period;
  bool reorders = true;
  for (size_t i = 0; i + 4 < headers.size(); ++i) {
    if (headers[i] != 0 || headers[i + 1] != 0 || headers[i + 2] != 1) continue;
    if (headers[i + 3] == 0xB3 && i + 7 < headers.size()) {
      const uint8_t code = headers[i + 7] & 15;
      if (code >= 1 && code <= 8) period = kPeriods[code];
    } else if (period && headers[i + 3] == 0xB5 && headers[i + 4] >> 4 == 1 && i + 9 < headers.size()) {
      // An MPEG-2 sequence extension: low_delay, and the rate's
      // extension factors (n + 1) / (d + 1).
      const uint8_t flags = headers[i + 9];
      reorders = (flags & 0x80) == 0;
      period->num *= (flags & 0x1F) + 1;
      period->den *= ((flags >> 5) & 3) + 1;
      break;
    }
  }
  if (!period) return nullptr;
  return std::make_unique<InterpolatedTimes>(*period, reorders);
}

int64_t InterpolatedTimes::OnePictureAfter(int64_t pts) const {
  if (periodTicks_ % periodDen_ == 0) return pts + duration_;
  auto nearest = [](int64_t a, int64_t b) { return (a + b / 2) / b; };
  const int64_t slot = nearest(pts * periodDen_, periodTicks_);
  return nearest((slot + 1) * periodTicks_, periodDen_) + pts - nearest(slot * periodTicks_, periodDen_);
}

void InterpolatedTimes::Fill(bool reference, std::optional<int64_t>& pts, std::optional<int64_t>& dts) {
  // A PES packet with a PTS alone is read as stamped with both.
  if (!dts) dts = pts;
  bool delayed = reorders_ && reference;
  // Equal stamps on a reference picture cannot be its decoding time.
  if (delayed && pts && *dts == *pts) dts.reset();
  if (pts && dts && After(*pts, *dts)) delayed = true;
  if (delayed) {
    if (!dts) dts = referencePts_;
    if (!dts) dts = running_;
    if (dts) running_ = (*dts + duration_) % kWrap;
    referencePts_ = pts;
  } else {
    if (!pts) pts = dts;
    if (!pts) pts = running_;
    dts = pts;
    if (pts) running_ = OnePictureAfter(*pts) % kWrap;
  }
}

void InterpolatedTimes::Push(PictureUnit&& unit) {
  const Coding coding = CodingOf(unit.bytes);
  if (coding == Coding::B) reorders_ = true;
  const bool reference = coding != Coding::B;
  std::optional<int64_t> pts = unit.pts, dts = unit.dts;
  Fill(reference, pts, dts);
  bool waits = false;
  if (reorders_ && reference) {
    // This picture releases the reference before it from the decoder.
    if (Picture* released = held_.Waiting()) {
      released->time = dts;
      held_.Release();
    }
    waits = !pts.has_value();
  }
  held_.Push(Picture{std::move(unit), pts}, waits);
  // Damaged streams may bring no further reference: the wait is bounded.
  if (held_.Overfull()) {
    if (Picture* waiting = held_.Waiting()) waiting->time = running_;
    held_.Release();
  }
}

std::optional<InterpolatedTimes::Picture> InterpolatedTimes::Pop() { return held_.Pop(); }

void InterpolatedTimes::Finish() {
  if (Picture* waiting = held_.Waiting()) waiting->time = running_;
  held_.ReleaseAll();
}

void InterpolatedTimes::Reset() {
  held_.Clear();
  running_.reset();
  referencePts_.reset();
}

}  // namespace quellmar
