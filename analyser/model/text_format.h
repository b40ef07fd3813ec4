#pragma once
// Formatting shared by every element description.

#include <cstdint>
#include <string>

#include "analyser/model/text_block.h"

// The black offset run that starts an element's first line: "0x%08llX", so
// offsets below 4 GiB show eight digits and larger ones are not cut.
CTextRun MakeOffsetRun(int64_t position);

// A 90 kHz count as " h:  m:  s: mmm" (hours unbounded, truncating to the
// millisecond), with "-" in front of negative values.
std::string FormatTime90kHz(int64_t ticks);

// A number in groups of three digits separated by blanks ("27 000 000").
// Every caller passes 10^18 as the first divisor.
std::string FormatGroupedNumber(int64_t value, int64_t firstDivisor = 1000000000000000000LL);
