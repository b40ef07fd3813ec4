#pragma once
// One picture of a group of pictures while its group is being collected:
// what the builder knows of it and what the group's timing pass adds.

#include <climits>
#include <cstdint>

#include "indexbuilder/running_time.h"
#include "indexbuilder/spl_variant/packet_starts.h"
#include "spl/picture_period.h"

inline constexpr int64_t kMissingOffset = 0x7FFFFFFFFFFFFFFF;
inline constexpr int32_t kDefaultPictureDuration = 333'333;

// A stream-wide display number (picture order count, time increment …)
// as a number within its group, counted from the group's first picture:
// stream-wide counts outgrow 32 bits on long runs, a group's do not.
inline int32_t GroupNumber(int64_t number, int64_t origin) {
  const int64_t n = number - origin;
  return n < INT32_MIN ? INT32_MIN : n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

// Entry type values of a picture (UnitEntry::type).
enum E_EntryType : int32_t { Entry_Other = 0, Entry_I = 1, Entry_P = 2, Entry_B = 3, Entry_IDR = 4 };

class PictureBase {
 public:
  explicit PictureBase(int32_t number) : number_(number) {}
  virtual ~PictureBase() = default;

  // The number the group orders its pictures by (display order).
  virtual int32_t GetNumber() const { return number_; }
  // Shows the picture at another number; only before its group takes it.
  void SetNumber(int32_t number) { number_ = number; }

  int64_t presentationTime = kMissingTime;
  // Decoding time stamp of the packet the picture starts (MPEG-1/2, H.264).
  int64_t decodeTime = kMissingTime;
  int64_t displayTime = kMissingTime;
  // displayTime before its rounding, from the group's timing pass.
  RunningTime exactDisplayTime;
  // Exact: whole 100 ns units would drift by the cut-off part of each.
  SPL::PicturePeriod duration = kDefaultPictureDuration;
  int64_t offset = kMissingOffset;
  int32_t displayIndex = 0;

 private:
  int32_t number_;
};
