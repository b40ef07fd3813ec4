#pragma once
// The test-only shape encoder's own copy of the standard's shape tables
// (scripts/gen-shape-test-tables).

#include <cstdint>

namespace mpeg4dec_test::shape_tables {

extern const uint16_t kIntraP0[1024];
extern const uint16_t kInterP0[512];
extern const uint8_t kUpThreshold[256];
extern const int kUpOuter[4][8][2];
extern const char* const kBabIWord[81][3];
extern const char* const kBabPWord[7][7];
extern const char* const kMvdsWord[17];
extern const char* const kMvdsYWord[16];

}  // namespace mpeg4dec_test::shape_tables
