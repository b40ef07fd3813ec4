#pragma once
// Which display number a delivered picture carries. The demultiplexers
// stamp the seek target at time 0, so a picture's time names it even when
// pictures before it were dropped or concealed: it is the picture whose
// time lies nearest to the target's time plus the sample's, within half a
// frame period. Only a picture without a time falls back on counting, and
// so do pictures that share a time.

#include <cstdint>
#include <optional>

class CMNavigator;

// None when no picture lies near enough (nothing should be stored then).
std::optional<int32_t> DisplayNumberOf(const CMNavigator& navigator, int32_t seekTarget, bool hasTime,
                                       int64_t sampleStart, int64_t counted);
