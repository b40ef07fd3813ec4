#pragma once
// The texts of the main dialog's frame fields for the current picture and
// which information pages a frame update refills.

#include <cstdint>
#include <optional>
#include <string>

#include "mainprog/backend/frame_records.h"

struct FrameInfoTexts {
  std::string displayNumber;  // 1006
  std::string streamNumber;   // 1007
  std::string gop;            // 1011
  std::string size;           // 1009
  std::string time;           // 1008: frame time " / " duration
  std::string offset;         // 1010
  std::string captionSuffix;  // " (" frame time ")", after the fitted path
  int32_t type = -1;          // kFrameI/P/B/Unknown, -1: the "no frame" picture
  bool operator==(const FrameInfoTexts&) const = default;
};

// Empty texts and the "no frame" picture without a record.
FrameInfoTexts FrameInfoOf(const std::optional<FrameRecord>& frame, int64_t duration);

// The chart's scale labels at a quarter, half and three quarters (the
// quarter truncated first) and the maximum itself.
struct ChartLabels {
  std::string quarter, half, threeQuarters, maximum;
  bool operator==(const ChartLabels&) const = default;
};
ChartLabels ChartLabelsOf(int32_t chartMaximum);

// The pages one update of the information window refills. Without `force`
// a page is filled only when it is the shown one, and Headers while playing
// only with the developer mode and its "Update stat when play".
struct InfoPageFill {
  bool file = false, picture = false, headers = false, mb = false;
  bool operator==(const InfoPageFill&) const = default;
};
InfoPageFill InfoPagesToFill(bool force, int32_t shownPage, bool playing, bool internalMode, bool updateStatWhenPlay);
