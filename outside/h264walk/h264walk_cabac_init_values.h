#pragma once
// The (m, n) pairs that initialise every CABAC context variable: one table
// for I and SI slices and one for each cabac_init_idc of P, SP and B slices.

#include <cstdint>

namespace h264walk {

inline constexpr int kCabacContextCount = 1024;

struct CabacInitValue {
  int8_t m;
  int8_t n;
};

// ctxIdx 0..1023; 11..59 (inter-only syntax) are unused in I slices and 276
// (end_of_slice_flag) is never initialised.
const CabacInitValue* CabacInitValuesI();
// cabacInitIdc 0..2.
const CabacInitValue* CabacInitValuesPB(int cabacInitIdc);

}  // namespace h264walk
