#pragma once
// Media times in units of 100 ns.

#include <cstdint>

using REFERENCE_TIME = int64_t;

constexpr REFERENCE_TIME UNITS = 10'000'000;        // one second
constexpr REFERENCE_TIME MILLISECONDS = 10'000;     // one millisecond
constexpr REFERENCE_TIME MAX_TIME = INT64_MAX;
