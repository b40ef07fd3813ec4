/*
 * Parses 'U' units and records how the framework delivers them. A parsed header becomes an event,
 * which UnitStream logs before answering with the consumption its policy selects. Under Tap,
 * remaining_ links that answer to the OnData calls that take the rest of the unit. MakeUnits
 * supplies the bytes, including units cut off by the end of the data.
 */
#include "spl/tests/test_format.h"

#include <algorithm>

namespace spl_test {

bool UnitHeader::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (size < 1 || data[0] != kUnitMark) return false;
  // Only a matching mark with missing length bytes counts as truncated; a wrong first byte is a
  // plain rejection.
  if (size < 3) {
    truncated_ = true;
    return false;
  }
  length = uint32_t{data[1]} << 8 | data[2];
  // The length includes the mark and its own two bytes, so anything below 3 is invalid, though not
  // truncated.
  valid_ = length >= 3;
  return valid_;
}

SPL::BaseEvent* UnitConsumer::CreateEvent(int64_t offset, const uint8_t* data, uint32_t size) {
  // Cleared first so that the flag describes the latest call alone.
  incomplete_ = false;
  if (!header_.Parse(data, size)) {
    incomplete_ = header_.IsTruncated();
    return nullptr;
  }
  event_.Set(offset, data, size, false);
  return &event_;
}

bool UnitStream::OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) {
  auto* unit = dynamic_cast<SPL::BaseEventParser<UnitHeader>*>(event);
  if (!unit) return false;
  const uint32_t length = unit->GetHeader()->length;
  units.push_back({event->GetOffset(), length, event->IsFirst()});
  Announce(UnitHeaderState, event);
  switch (policy) {
    case Consume::Nothing: break;
    case Consume::One: result->consumed = 1; break;
    case Consume::Whole: result->consumed = length; break;
    case Consume::Tap:
      // A unit of 10 with 6 bytes in the event consumes 6 and leaves 4; an OnData of 3 then leaves
      // 1.
      result->consumed = std::min(length, event->GetSize());
      remaining_ = length - result->consumed;
      result->remaining = remaining_;
      result->tap = this;
      break;
  }
  return true;
}

std::vector<int64_t> UnitStream::Offsets() const {
  std::vector<int64_t> offsets;
  for (const SeenUnit& u : units) offsets.push_back(u.offset);
  return offsets;
}

bool UnitStream::OnData(int64_t offset, const uint8_t*, uint32_t size, SPL::EventResult* result, bool) {
  const uint32_t taken = std::min(remaining_, size);
  remaining_ -= taken;
  taps.push_back({offset, taken});
  result->consumed = taken;
  result->remaining = remaining_;
  return true;
}

bool UnitStream::OnTrailingData(int64_t offset, const uint8_t*, uint32_t size) {
  trailing.push_back({offset, size});
  return true;
}

std::vector<uint8_t> MakeUnits(uint32_t size, const std::vector<UnitAt>& units) {
  std::vector<uint8_t> data(size, 0);
  for (const UnitAt& u : units) {
    // The position must lie inside the data. The length bytes may fall off the end: size 10 and
    // position 8 keep the mark and high byte only, a truncated header.
    data[u.position] = kUnitMark;
    if (u.position + 1 < size) data[u.position + 1] = static_cast<uint8_t>(u.length >> 8);
    if (u.position + 2 < size) data[u.position + 2] = static_cast<uint8_t>(u.length);
  }
  return data;
}

}  // namespace spl_test
