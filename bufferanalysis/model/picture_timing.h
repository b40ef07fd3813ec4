#pragma once
// Turns the collected headers into PictureTimingTable rows and finds the
// stream's buffer size, bit rate and frame rate. One procedure per stream
// kind; each empties the table first. Missing or unusable timing
// information is reported through the notifier and gives E_FAIL.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "bufferanalysis/model/header_item.h"
#include "bufferanalysis/model/picture_timing_table.h"
#include "platform/com/hresult.h"

namespace vessrin {

using Items = std::vector<std::shared_ptr<HeaderItem>>;

// Shown to the user: a text and a caption.
using Notifier = std::function<void(const char* text, const char* caption)>;

inline constexpr const char* kHrdMissingText = "HRD parameters not present in this stream";
inline constexpr const char* kErrorCaption = "Error";

struct BufferParams {
  int32_t bufferBytes = 0;
  int32_t bitRate = 0;
  double frameRate = 0;
};

// How the earliest arrival of an H.264 access unit uses the buffering
// period's initial_cpb_removal_delay_offset.
enum class H264ArrivalRule {
  // Annex C: the access unit that starts a buffering period uses the delay
  // alone; the later ones of the period add the offset.
  kStandard,
  // The older reading: delay plus offset at the access unit with the
  // buffering period, the delay alone elsewhere.
  kOffsetAtBufferingPeriod,
};

HRESULT TimeMpeg2(const Items& items, PictureTimingTable* table, BufferParams* params, const Notifier& notify);
HRESULT TimeH264(const Items& items, PictureTimingTable* table, BufferParams* params, const Notifier& notify,
                 H264ArrivalRule rule = H264ArrivalRule::kStandard);
HRESULT TimeVc1(const Items& items, PictureTimingTable* table, BufferParams* params, const Notifier& notify);

// true: the stream is constant-rate (chooses the model).
bool IsMpeg2ConstantRate(const Items& items);
bool IsH264ConstantRate(const Items& items);

// The item index where the access unit starting at i ends (-1 when no end
// is found); the VC-1 segment end from a start index. Once the store has
// marked the stream's end, the last unit ends there.
int32_t H264AccessUnitEnd(const Items& items, int32_t i);
int32_t Vc1SegmentEnd(const Items& items, int32_t a);

}  // namespace vessrin
