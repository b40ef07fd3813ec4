/*
 * Allocates picture memory and advises large pages for its aligned inner part.
 */
#include "qualitycmp/core/picture_memory.h"

#include <sys/mman.h>

#include <cstdint>

PictureBits AllocateLargePictureBits(size_t bytes) {
  PictureBits bits = AllocatePictureBits(bytes);
#ifdef MADV_HUGEPAGE
  if (bits) {
    constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
    const uintptr_t first = reinterpret_cast<uintptr_t>(bits.get());
    // Rounded inward: 8 MiB starting at 3 MiB gives 4 to 10 MiB.
    const uintptr_t start = (first + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (first + bytes) & ~(kLargePage - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  }
#endif
  return bits;
}
