#pragma once
// What a macroblock's motion type (modes bits 8-9) means. Frame and field
// pictures code the same two values the other way round.

#include <cstdint>

#include "decoderrecords/mpeg2_records.h"

enum class Mpeg2Motion {
  kSingle,     // one vector per direction ("MC_FRAME")
  kPair,       // a top and a bottom field vector per direction ("MC_FIELD")
  kDualPrime,  // "MC_DMV"
  kNone,       // "MC_ZERO"
};

inline Mpeg2Motion MotionOf(int32_t modes, bool framePicture) {
  switch (modes & mpeg2_records::kMpeg2MbMotionTypeMask) {
    case 0x100: return framePicture ? Mpeg2Motion::kPair : Mpeg2Motion::kSingle;
    case 0x200: return framePicture ? Mpeg2Motion::kSingle : Mpeg2Motion::kPair;
    case 0x300: return Mpeg2Motion::kDualPrime;
    default: return Mpeg2Motion::kNone;
  }
}
