#pragma once
// An allocator for the per-macroblock tables of the stores and the decoder,
// the core's input buffer and the shared code tables: from kHugeFrom bytes
// on they lie on huge pages (huge_page_alloc.h), which is what counts in
// starting a stream where page faults are dear. Smaller tables come from the
// ordinary heap. `kDefaultInit` leaves new elements uninitialised on resize,
// for tables every decode (or builder) writes before it reads them.

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

#include "mpeg4dec/engine/store/huge_page_alloc.h"

namespace mpeg4dec {

template <typename T, bool kDefaultInit = false>
struct LargeTableAllocator {
  using value_type = T;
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
    void* p = AlignedAllocMaybeHuge(bytes, kHugePage, true);
    if (!p) throw std::bad_alloc();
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
