#pragma once
// Memory for the elements of one file: blocks of whole pages taken from the
// system and handed out in order, each allocation a pointer bump. A file
// has tens of millions of elements, so one heap block each would cost the
// heap's header per element and scatter them; here they lie packed in the
// order they were read, and Release gives every page back to the system at
// once when the file is closed, instead of leaving it to the heap.
//
// Not thread-safe: one thread (the parse) allocates; Release runs while it
// does not. Nothing allocated here is destroyed by the arena.

#include <cstddef>
#include <cstdint>
#include <vector>

class CElementArena {
 public:
  CElementArena() = default;
  CElementArena(const CElementArena&) = delete;
  CElementArena& operator=(const CElementArena&) = delete;
  ~CElementArena() { Release(); }

  // bytes aligned to alignment (a power of two, at most a page); null when
  // the system gives no more memory.
  void* Allocate(size_t bytes, size_t alignment);
  // Takes back the most recent allocation (an element whose constructor
  // failed); any other pointer is ignored.
  void Undo(void* p);
  // Gives every block back to the system; earlier pointers become invalid.
  void Release();

  // Bytes taken from the system.
  uint64_t BytesReserved() const { return reserved_; }

  // The size of an ordinary block. Huge pages cut the page faults of a
  // growing store by 512 where the system grants them.
  static constexpr size_t kBlockSize = size_t{4} << 20;

 private:
  struct Block {
    void* base;
    size_t size;
  };
  bool AddBlock(size_t atLeast);

  std::vector<Block> blocks_;
  uint8_t* next_ = nullptr;
  uint8_t* end_ = nullptr;
  uint8_t* last_ = nullptr;  // the most recent allocation
  uint64_t reserved_ = 0;
};

// Whole pages straight from the system (the arena's blocks, the store's
// index), so that freeing them gives the memory back at once.
namespace element_pages {
// Pages for bytes (a whole number of pages), starting on a huge-page
// boundary; null when none can be had.
void* Map(size_t bytes);
void Unmap(void* p, size_t bytes);
// For tests: while refused, Map gives null, as when the system has no
// memory left.
void RefuseForTest(bool refuse);
}  // namespace element_pages
