#pragma once
// NameOf: the one way the views read a value-name table. A value outside
// [first, last], or outside the table itself, gets the fallback text, or
// "error" when the fallback is empty.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

template <size_t N>
constexpr std::string_view NameOf(int64_t first, int64_t last, int64_t value,
                                  const std::array<std::string_view, N>& names, std::string_view fallback = {}) {
  if (value >= first && value <= last && value >= 0 && value < static_cast<int64_t>(N))
    return names[static_cast<size_t>(value)];
  return fallback.empty() ? std::string_view("error") : fallback;
}

// A table of (profile, level) pairs, read the same way.
struct ProfileLevelName {
  std::string_view profile;
  std::string_view level;
};

template <size_t N>
constexpr ProfileLevelName NameOf(int64_t first, int64_t last, int64_t value,
                                  const std::array<ProfileLevelName, N>& names, ProfileLevelName fallback = {}) {
  if (value >= first && value <= last && value >= 0 && value < static_cast<int64_t>(N))
    return names[static_cast<size_t>(value)];
  if (fallback.profile.empty()) fallback.profile = "error";
  if (fallback.level.empty()) fallback.level = "error";
  return fallback;
}
