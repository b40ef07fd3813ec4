/*
 * Gives MPEG-1/2 pictures their times: each unit's coding type and stamps go through the stamp
 * filling, then the picture joins a queue in reading order. A reference picture still without a
 * PTS after filling blocks that queue until the next reference brings its DTS, so one Push may let
 * Pop return nothing or several pictures. Finish has to come before the last calls to Pop, or the
 * pictures behind a waiting reference stay held.
 */
#include "outside/quellmar/interpolated_times.h"

namespace quellmar {
namespace {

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

}  // namespace

InterpolatedTimes::InterpolatedTimes(Period period, bool reorders)
    : filling_(period.num * kTicksPerSecond, period.den, reorders), reorders_(reorders) {}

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
      // The factors scale the rate, so the period takes them inverted: 1/25 with n = 1 and d = 0
      // becomes 1/50.
      period->num *= (flags & 0x1F) + 1;
      period->den *= ((flags >> 5) & 3) + 1;
      break;
    }
  }
  if (!period) return nullptr;
  return std::make_unique<InterpolatedTimes>(*period, reorders);
}

void InterpolatedTimes::Push(PictureUnit&& unit) {
  const Coding coding = CodingOf(unit.bytes);
  // A B picture proves that the stream reorders after all. The switch comes before Fill, so this
  // picture is already filled that way, and reorders_ stays set across Reset.
  if (coding == Coding::B && !reorders_) {
    reorders_ = true;
    filling_.Reorders();
  }
  // A unit whose coding type can't be read counts as a reference, so it also releases the one
  // waiting.
  const bool reference = coding != Coding::B;
  std::optional<int64_t> pts = unit.pts, dts = unit.dts;
  filling_.Fill(reference, pts, dts);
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
    // No later DTS is at hand here, so the running time stands in; without a waiting picture,
    // Release does nothing.
    if (Picture* waiting = held_.Waiting()) waiting->time = filling_.Running();
    held_.Release();
  }
}

std::optional<InterpolatedTimes::Picture> InterpolatedTimes::Pop() { return held_.Pop(); }

void InterpolatedTimes::Finish() {
  if (Picture* waiting = held_.Waiting()) waiting->time = filling_.Running();
  held_.ReleaseAll();
}

void InterpolatedTimes::Reset() {
  held_.Clear();
  filling_.Reset();
}

}  // namespace quellmar
