#pragma once
// Large blocks of the engine (picture stores, per-macroblock tables), which
// a new stream writes from end to end: on whole transparent huge pages,
// advised as such, their first writes cost a page fault per 2 MiB instead
// of one per 4 KiB.

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>

namespace mpeg4dec {

inline constexpr size_t kHugePage = size_t{2} << 20;

// `bytes` from std::aligned_alloc (freed with std::free), aligned to
// `alignment` or, when `huge`, rounded to whole huge pages; null when the
// memory is not there or the size overflows.
inline void* AlignedAllocMaybeHuge(size_t bytes, size_t alignment, bool huge) {
  if (huge) alignment = kHugePage;
  const size_t rounded = (bytes + alignment - 1) / alignment * alignment;
  if (rounded < bytes) return nullptr;
  void* p = std::aligned_alloc(alignment, rounded);
#ifdef MADV_HUGEPAGE
  if (p && huge) madvise(p, rounded, MADV_HUGEPAGE);  // advice only: failure changes nothing
#endif
  return p;
}

}  // namespace mpeg4dec
