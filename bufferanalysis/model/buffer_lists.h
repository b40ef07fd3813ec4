#pragma once
// The results of a buffer model: the fullness curve and the violations.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vessrin {

enum BufferEventCode : int32_t { kUnderflow = 1, kOverflow = 2 };

struct FullnessPoint {
  double time;       // seconds
  int32_t fullness;  // bytes
};

struct BufferEvent {
  double time;    // seconds
  int32_t code;   // BufferEventCode
  int32_t value;  // fullness in bits, rounded away from zero
};

class FullnessPoints {
 public:
  // fullness is truncated toward zero; a non-finite or out-of-range value
  // saturates instead of being converted blindly.
  void Append(double time, double fullness);
  void Clear() { points_.clear(); }
  int32_t Count() const { return static_cast<int32_t>(points_.size()); }
  const FullnessPoint& operator[](int32_t k) const { return points_[static_cast<size_t>(k)]; }
  // The time of the last point, or -infinity when there is none.
  double LastTime() const;

 private:
  std::vector<FullnessPoint> points_;
};

class BufferEvents {
 public:
  // bytes × 8, rounded away from zero to a whole number of bits.
  void Append(double time, BufferEventCode code, double bytes);
  void Clear() { events_.clear(); }
  int32_t Count() const { return static_cast<int32_t>(events_.size()); }
  const BufferEvent& operator[](int32_t k) const { return events_[static_cast<size_t>(k)]; }

 private:
  std::vector<BufferEvent> events_;
};

// bytes × 8 away from zero, saturated to int32 (0 for NaN).
int32_t BitsAwayFromZero(double bytes);
// Truncation toward zero, saturated to int32 (0 for NaN).
int32_t TruncateToInt32(double value);

}  // namespace vessrin
