#pragma once
// The two aspect-ratio tables a parameter of the aspect-ratio GUID is shown
// and chosen through when it has no named values of its own: the pel aspect
// ratios of MPEG-1 or the display aspect ratios of MPEG-2, picked by the
// selector parameter's pending value.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "moduleconfig/interfaces.h"

namespace settings_page {

struct AspectRatioEntry {
  int32_t value;
  const char* text;
};

constexpr GUID kAspectRatioParam = MakeGuid("{57B6D4ED-52D6-4099-9528-C10995465C00}");
constexpr GUID kAspectRatioSelector = MakeGuid("{0D6239BD-E7DC-4DDB-AB8D-C21E8AFDA71C}");

// The table the object's selector chooses (selector values 0, 1, 13 and 15:
// the pel table; any other value, or no selector: the display table).
std::span<const AspectRatioEntry> AspectRatioTable(IModuleConfig* config);

// The entry text of `value`, none when the table lacks it.
std::optional<std::string> AspectRatioText(std::span<const AspectRatioEntry> table, int64_t value);

}  // namespace settings_page
