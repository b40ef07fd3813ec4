#pragma once
// TimeMaskEdit: a time "hh:mm:ss.mmm" typed over a fixed text, read and
// written in 100 ns units. The tens of minutes and of seconds take 0..5 only.

#include <cstdint>

#include "mainprog/shell/find/mask_edit_model.h"

class TimeMaskEdit final : public MaskEditModel {
 public:
  // The largest time the 12 positions hold: 99:59:59.999.
  static constexpr int64_t kLargestTime = (99LL * 3600 + 59 * 60 + 59) * 10'000'000 + 999 * 10'000;

  void InitMask() override;
  // Shows `time` (clamped to 0..kLargestTime, so it always fits); false
  // before InitMask.
  bool SetTime(int64_t time);
  // The time the text shows; 0 before InitMask. A part that does not parse
  // counts as 0.
  int64_t GetTime() const;

 protected:
  bool IsValidChar(size_t position, char maskChar, char32_t ch) const override;
};
