#include "analyser/model/element_arena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <new>

namespace element_pages {

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

std::atomic<bool> refused{false};

}  // namespace

void RefuseForTest(bool refuse) { refused.store(refuse, std::memory_order_relaxed); }

void* Map(size_t bytes) {
  if (refused.load(std::memory_order_relaxed)) return nullptr;
  // Aligned to a huge page, so that every whole huge page of the block can
  // be one: a page touched for the first time costs a fault (and, under a
  // hypervisor, one more out of sight), so the fewer the faster.
  const size_t span = bytes + kHugePage;
  void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  auto* base = static_cast<uint8_t*>(p);
  auto* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(base) + kHugePage - 1) & ~(kHugePage - 1));
  if (aligned > base) munmap(base, static_cast<size_t>(aligned - base));
  if (base + span > aligned + bytes) munmap(aligned + bytes, static_cast<size_t>(base + span - (aligned + bytes)));
#ifdef MADV_HUGEPAGE
  // Advice only: without huge pages the block works the same.
  madvise(aligned, bytes, MADV_HUGEPAGE);
#endif
  return aligned;
}

void Unmap(void* p, size_t bytes) {
  if (p) munmap(p, bytes);
}

}  // namespace element_pages

namespace {

size_t RoundUp(size_t value, size_t to) { return (value + to - 1) / to * to; }

}  // namespace

bool CElementArena::AddBlock(size_t atLeast) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t size = atLeast > kBlockSize ? RoundUp(atLeast, page) : kBlockSize;
  try {
    blocks_.reserve(blocks_.size() + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  void* base = element_pages::Map(size);
  if (!base) return false;
  blocks_.push_back({base, size});
  reserved_ += size;
  next_ = static_cast<uint8_t*>(base);
  end_ = next_ + size;
  return true;
}

void* CElementArena::Allocate(size_t bytes, size_t alignment) {
  if (bytes == 0) bytes = 1;
  auto aligned = [&] {
    const auto at = reinterpret_cast<uintptr_t>(next_);
    return reinterpret_cast<uint8_t*>((at + alignment - 1) & ~(uintptr_t{alignment} - 1));
  };
  uint8_t* p = next_ ? aligned() : nullptr;
  if (!p || p > end_ || static_cast<size_t>(end_ - p) < bytes) {
    // A block starts page-aligned, so any alignment up to a page fits.
    if (!AddBlock(bytes)) return nullptr;
    p = next_;
  }
  next_ = p + bytes;
  last_ = p;
  return p;
}

void CElementArena::Undo(void* p) {
  if (!p || p != last_) return;
  next_ = last_;
  last_ = nullptr;
}

void CElementArena::Release() {
  for (const Block& block : blocks_) element_pages::Unmap(block.base, block.size);
  std::vector<Block>().swap(blocks_);
  next_ = end_ = last_ = nullptr;
  reserved_ = 0;
}
