#pragma once
// An allocator for the per-macroblock tables of the stores and the decoder,
// which a new stream writes from end to end: from kHugeFrom bytes on they
// lie on whole transparent huge pages, advised as such, so their first
// writes cost a page fault or two instead of one per 4 KiB (which is what
// dominates starting a stream where faults are dear). Smaller tables come
// from the ordinary heap. `kDefaultInit` leaves new elements uninitialised
// on resize, for tables every decode writes before it reads them.

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

namespace mpeg4dec {

template <typename T, bool kDefaultInit = false>
struct LargeTableAllocator {
  using value_type = T;
  static constexpr size_t kHugePage = size_t{2} << 20;
  static constexpr size_t kHugeFrom = size_t{512} << 10;
  template <typename U>
  struct rebind {
    using other = LargeTableAllocator<U, kDefaultInit>;
  };

  LargeTableAllocator() noexcept = default;
  template <typename U>
  LargeTableAllocator(const LargeTableAllocator<U, kDefaultInit>&) noexcept {}

  T* allocate(size_t n) {
    if (n > std::numeric_limits<size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    const size_t bytes = n * sizeof(T);
    if (!Huge(bytes)) return static_cast<T*>(::operator new(bytes, std::align_val_t{alignof(T)}));
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = rounded >= bytes ? std::aligned_alloc(kHugePage, rounded) : nullptr;
    if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(p, rounded, MADV_HUGEPAGE);  // advice only: failure changes nothing
#endif
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) noexcept {
    if (Huge(n * sizeof(T))) std::free(p);
    else ::operator delete(p, std::align_val_t{alignof(T)});
  }

  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (kDefaultInit && sizeof...(Args) == 0) ::new (static_cast<void*>(p)) U;
    else ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  friend bool operator==(const LargeTableAllocator&, const LargeTableAllocator&) noexcept { return true; }

 private:
  static bool Huge(size_t bytes) { return bytes >= kHugeFrom; }
};

}  // namespace mpeg4dec
