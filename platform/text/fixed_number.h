#pragma once
// Numbers written into files: printf's "%W.Pf" with a decimal point,
// whatever locale the process runs under (a user's decimal comma would
// split the number into two fields of a delimited file).

#include <string>

// `value` with `decimals` digits after the point, padded with leading spaces
// to `width` characters.
std::string FixedNumber(double value, int decimals, int width = 0);
