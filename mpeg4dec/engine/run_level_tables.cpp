#include "mpeg4dec/engine/run_level_tables.h"

#include <cstring>

namespace mpeg4dec {

bool RunLevelTable::Build(const VlcCodeText* codes, const CoefficientEvent* events, int escape) {
  primary_.fill(RunLevelEntry{});
  secondary_.clear();
  for (const VlcCodeText* c = codes; c->text; ++c) {
    const int length = static_cast<int>(std::strlen(c->text));
    if (length == 0 || length > kMaxCodeBits) return false;
    uint32_t code = 0;
    for (int i = 0; i < length; ++i) {
      if (c->text[i] != '0' && c->text[i] != '1') return false;
      code = code << 1 | uint32_t(c->text[i] - '0');
    }
    RunLevelEntry entry{static_cast<uint8_t>(length), 0, 0, 0};
    if (c->value != escape) {
      const CoefficientEvent& e = events[c->value];
      if (e.level > kMaxLevel) return false;
      entry = RunLevelEntry{static_cast<uint8_t>(length), e.run, e.last, e.level};
    }
    // The code word in kMaxCodeBits bits, then every index it begins.
    const uint32_t first = code << (kMaxCodeBits - length);
    const uint32_t count = 1u << (kMaxCodeBits - length);
    for (uint32_t index = first; index < first + count; ++index) {
      RunLevelEntry& slot = primary_[index >> kSecondaryBits];
      if (length <= kPrimaryBits) {
        slot = entry;
        continue;
      }
      if (slot.run == 0) {
        // The first longer word under this prefix opens its block.
        secondary_.resize(secondary_.size() + (size_t{1} << kSecondaryBits));
        slot.run = static_cast<uint8_t>(secondary_.size() >> kSecondaryBits);
        if (slot.run == 0) return false;  // more prefixes than a byte numbers
      }
      secondary_[((size_t{slot.run} - 1) << kSecondaryBits) | (index & ((1u << kSecondaryBits) - 1))] = entry;
    }
  }
  return true;
}

}  // namespace mpeg4dec
