/*
 * Maps whole data pages plus one more, takes all access away from that last page and ends the data
 * right against it.
 */
#include "tests/support/guarded_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <new>

namespace test_support {

GuardedBuffer::GuardedBuffer(size_t size, uint8_t fill) : size_(size) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t dataPages = (size + page - 1) / page;
  mappingSize_ = (dataPages + 1) * page;
  mapping_ = mmap(nullptr, mappingSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping_ == MAP_FAILED) throw std::bad_alloc();
  uint8_t* guard = static_cast<uint8_t*>(mapping_) + dataPages * page;
  if (mprotect(guard, page, PROT_NONE) != 0) {
    // The destructor does not run when a constructor throws.
    munmap(mapping_, mappingSize_);
    throw std::bad_alloc();
  }
  // With 4096-byte pages, 5000 bytes start 3192 bytes into the mapping.
  data_ = guard - size;
  std::memset(data_, fill, size);
}

GuardedBuffer::~GuardedBuffer() { munmap(mapping_, mappingSize_); }

}  // namespace test_support
