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
    if (unit.bytes.capacity() == 0 && !spare_.empty()) {
      unit.bytes = std::move(spare_.back());
      spare_.pop_back();
    }
    unit.bytes.assign(bytes.begin(), bytes.end());
    unit.state = std::move(state);
    while (units_.size() > kMaxUnits) units_.erase(units_.begin());
  }
  // Moves the unit of `serial` into `*into` (left empty when there is
  // none) and drops units out of reach of `serial`. The storage `*into`
  // held, and that of the dropped units, serve later units: one unit per
  // picture would otherwise cost an allocation and a release.
  void Take(int64_t serial, Unit* into) {
    Spare(std::move(into->bytes));
    *into = Unit{};
    auto found = units_.find(serial);
    if (found != units_.end()) {
      *into = std::move(found->second);
      units_.erase(found);
    }
    const auto reach = units_.lower_bound(serial - kReorderReach);
    for (auto it = units_.begin(); it != reach; ++it) Spare(std::move(it->second.bytes));
    units_.erase(units_.begin(), reach);
  }
  const Unit* Find(int64_t serial) const {
    auto found = units_.find(serial);
    return found == units_.end() ? nullptr : &found->second;
  }
  void Clear() {
    units_.clear();
    spare_.clear();
  }

 private:
  static constexpr size_t kMaxSpare = 4;
  void Spare(std::vector<uint8_t>&& bytes) {
    if (bytes.capacity() != 0 && spare_.size() < kMaxSpare) spare_.push_back(std::move(bytes));
  }

  std::map<int64_t, Unit> units_;
  std::vector<std::vector<uint8_t>> spare_;
};

}  // namespace outside
