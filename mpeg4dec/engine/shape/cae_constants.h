#pragma once
// The register width and the zero-run limits of the shape arithmetic coder:
// a marker bit 1 follows the first 3 zeros of a BAB's data and then every
// run of 10 zeros; the coded data ends with a 1 when its last bits are too
// many zeros (more than 10 - 2) or hold no 1 at all.

#include <cstdint>

namespace mpeg4dec {

constexpr int kCaeCodeBits = 32;
constexpr uint32_t kCaeHalf = 1u << (kCaeCodeBits - 1);
constexpr uint32_t kCaeQuarter = 1u << (kCaeCodeBits - 2);
constexpr int kCaeMaxHeading = 3;
constexpr int kCaeMaxMiddle = 10;
constexpr int kCaeMaxTrailing = 2;

}  // namespace mpeg4dec
