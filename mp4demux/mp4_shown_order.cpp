/*
 * Works out where and when each sample of a video track is shown, given in decoding order.
 * ShownPlaces ranks the samples by order count or by holding one reference back, and ShownTimes
 * turns those places into times. Both results are indexed by decoding position, so they line up
 * with the caller's samples.
 */
#include "mp4demux/mp4_shown_order.h"

#include <algorithm>
#include <tuple>

#include "mp4demux/mp4_frame_kind.h"

namespace mp4demux {
namespace {

bool HasOrderCounts(const std::vector<MP4ShownOrderFacts>& samples) {
  return std::all_of(samples.begin(), samples.end(), [](const MP4ShownOrderFacts& s) { return s.orderCount; });
}

// Display order by order count within each IDR period, decoding order
// among equal counts.
std::vector<size_t> ByOrderCount(const std::vector<MP4ShownOrderFacts>& samples) {
  std::vector<std::tuple<int64_t, int64_t, size_t>> keys;
  int64_t period = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    // Order counts restart at an IDR picture, so the period sorts first. Counts 0, 8, 4 and then
    // an IDR with 0 give places 0, 2, 1, 3.
    if (samples[i].idr && i > 0) ++period;
    keys.emplace_back(period, *samples[i].orderCount, i);
  }
  std::sort(keys.begin(), keys.end());
  std::vector<size_t> places(samples.size());
  for (size_t place = 0; place < keys.size(); ++place) places[std::get<2>(keys[place])] = place;
  return places;
}

// One reference held back: it is shown when the next one is decoded.
std::vector<size_t> OneReferenceHeld(const std::vector<MP4ShownOrderFacts>& samples) {
  // Kinds I P B B P give places 0, 3, 1, 2, 4: the first P waits until the last one is decoded.
  std::vector<size_t> places(samples.size());
  size_t next = 0;
  std::optional<size_t> held;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (samples[i].kind == FrameKind_B) {
      places[i] = next++;
      continue;
    }
    if (held) places[*held] = next++;
    held = i;
  }
  if (held) places[*held] = next;
  return places;
}

}  // namespace

bool HoldsBPictures(const std::vector<MP4ShownOrderFacts>& samples) {
  return std::any_of(samples.begin(), samples.end(), [](const MP4ShownOrderFacts& s) { return s.kind == FrameKind_B; });
}

std::vector<size_t> ShownPlaces(const std::vector<MP4ShownOrderFacts>& samples) {
  // A single missing count sends the whole track to the other rule, since ByOrderCount reads every
  // count unchecked.
  if (!samples.empty() && HasOrderCounts(samples)) return ByOrderCount(samples);
  return OneReferenceHeld(samples);
}

std::vector<double> ShownTimes(const std::vector<size_t>& places, const std::vector<double>& decodeTimes,
                               const std::vector<double>& durations, bool bPictures) {
  const size_t n = std::min({places.size(), decodeTimes.size(), durations.size()});
  if (n == 0) return {};
  size_t delay = 0;
  if (bPictures) {
    delay = 1;
    for (size_t i = 0; i < n; ++i)
      if (i > places[i]) delay = std::max(delay, i - places[i]);
  }
  // A last sample of no duration sets no pace.
  double pace = 0;
  for (size_t i = n; i-- > 0 && pace == 0;) pace = durations[i];
  // Places whose delayed sample lies past the end get times extended from the last sample, one
  // pace per step.
  const auto decodedAt = [&](size_t j) {
    return j < n ? decodeTimes[j] : decodeTimes[n - 1] + pace * static_cast<double>(j - n + 1);
  };
  const double lead = decodedAt(delay) - decodeTimes[0];
  std::vector<double> times(n);
  // With delay 1, decoding times 0, 1, 2, 3, 5 and a pace of 1, places 0 to 4 are shown at 0, 1,
  // 2, 4, 5, so the gap stays ahead of place 3.
  for (size_t i = 0; i < n; ++i) times[i] = decodedAt(std::min(places[i], n - 1) + delay) - lead;
  return times;
}

}  // namespace mp4demux
