#pragma once
// A benchmark input put into the page cache the way a reader's read-ahead
// puts it there. How fast the cache serves a file depends on how its pages
// came in: a file just written keeps the folios its writer's calls made
// (FFmpeg's output reads twice as fast as a file written in 100 KB calls
// on the same kernel), so figures against `cat` on inputs written
// differently would not compare. Written back, dropped and read once, every
// input is cached alike.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace page_cache {

// False when the file could not be opened (it is then left as it was).
inline bool ReadInFresh(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::fdatasync(fd);  // dirty pages cannot be dropped
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  std::vector<char> block(1 << 20);
  while (::read(fd, block.data(), block.size()) > 0) {
  }
  ::close(fd);
  return true;
}

}  // namespace page_cache
