#include "qualitycmp/graph/picture_numbering.h"

#include <cmath>

void PictureNumbering::Restart(int64_t position, int64_t thousandFrames) {
  position_ = position;
  thousandFrames_ = thousandFrames > 0 ? thousandFrames : 0;
  next_ = position;
}

int64_t PictureNumbering::Next(std::optional<int64_t> start) {
  if (thousandFrames_ > 0 && start) {
    // Nearest frame, in long double: a damaged file's times may be anything.
    const long double frames = std::floor(static_cast<long double>(*start) * 1000.0L /
                                              static_cast<long double>(thousandFrames_) +
                                          0.5L) +
                               static_cast<long double>(position_);
    if (std::isfinite(frames) && frames >= -9.0e18L && frames <= 9.0e18L) {
      const int64_t number = static_cast<int64_t>(frames);
      next_ = number + 1;
      return number;
    }
  }
  return next_++;
}
