#pragma once
// The units a decoder keeps for its records until their picture is
// delivered, by serial, each with the parameter state it was decoded with.
// Units of pictures never delivered (preroll, damaged, the second field of
// a pair taken with its first) are dropped once far older than the picture
// being delivered: no stream reorders by more than that.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace outside {

template <class State>
class KeptUnits {
 public:
  struct Unit {
    std::vector<uint8_t> bytes;
    std::shared_ptr<const State> state;
  };
  static constexpr int64_t kReorderReach = 64;
  static constexpr size_t kMaxUnits = 256;

  void Keep(int64_t serial, std::span<const uint8_t> bytes, std::shared_ptr<const State> state) {
    Unit& unit = units_[serial];
    unit.bytes.assign(bytes.begin(), bytes.end());
    unit.state = std::move(state);
    while (units_.size() > kMaxUnits) units_.erase(units_.begin());
  }
  // Moves the unit out (an empty unit when there is none) and drops units
  // out of reach of `serial`.
  Unit Take(int64_t serial) {
    Unit taken;
    auto found = units_.find(serial);
    if (found != units_.end()) {
      taken = std::move(found->second);
      units_.erase(found);
    }
    units_.erase(units_.begin(), units_.lower_bound(serial - kReorderReach));
    return taken;
  }
  const Unit* Find(int64_t serial) const {
    auto found = units_.find(serial);
    return found == units_.end() ? nullptr : &found->second;
  }
  void Clear() { units_.clear(); }

 private:
  std::map<int64_t, Unit> units_;
};

}  // namespace outside
