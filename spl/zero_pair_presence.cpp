/*
 * Holds the out-of-line AVX2 body that HasZeroPair calls after checking the form.
 */
#include "spl/zero_pair_presence.h"

namespace SPL::zero_pair_presence {

#if defined(__SSE2__)
__attribute__((target("avx2"))) bool AnyAvx2Call(const uint8_t* from, const uint8_t* end) {
  return AnyAvx2(from, end);
}
#endif

}  // namespace SPL::zero_pair_presence
