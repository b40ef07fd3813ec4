#include "mainprog/backend/graph/frame_numbering.h"

#include "mainprog/backend/navigator.h"

std::optional<int32_t> DisplayNumberOf(const CMNavigator& navigator, int32_t seekTarget, bool hasTime,
                                       int64_t sampleStart, int64_t counted) {
  if (hasTime) {
    if (const std::optional<int64_t> origin = navigator.TimeOfNumber(seekTarget)) {
      const std::optional<int32_t> near = navigator.NumberNearTime(*origin + sampleStart, navigator.HalfFramePeriod());
      // Pictures that share a time (a sample of no duration before the
      // next) cannot be told apart by it, and a decoder may retime one of
      // them: next to such a pair the count names the picture.
      const auto counter = static_cast<int32_t>(counted);
      const auto sharesTime = [&](int32_t other) {
        const std::optional<int64_t> time = navigator.TimeOfNumber(other);
        return time && time == navigator.TimeOfNumber(counter);
      };
      if (near && counted == counter && *near >= counter - 1 && *near <= counter + 1 &&
          (sharesTime(counter - 1) || sharesTime(counter + 1)))
        return counter;
      return near;
    }
  }
  return static_cast<int32_t>(counted);
}
