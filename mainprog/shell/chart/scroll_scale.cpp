/*
 * Converts between picture positions and a control range capped at 32000, keeping the logical
 * position separately because conversion drops fractions.
 */
#include "mainprog/shell/chart/scroll_scale.h"

ScrollRange ScrollScale::SetRange(const ScrollRange& range) {
  ScrollRange physical = range;
  if (range.max > kLargestPhysical) {
    factor_ = double(kLargestPhysical) / range.max;
    physical.max = kLargestPhysical;
    physical.page = 1;
  } else {
    factor_ = 0;
  }
  return physical;
}

int32_t ScrollScale::SetLogicalPos(int32_t pos) {
  logical_ = pos;
  // With a maximum of 64000 the factor is 0.5: position 101 becomes 50, which converts back to
  // 100.
  return factor_ != 0 ? static_cast<int32_t>(pos * factor_) : pos;
}

int32_t ScrollScale::ToLogicalPos(int32_t physical) const {
  return factor_ != 0 ? static_cast<int32_t>(physical / factor_) : physical;
}
