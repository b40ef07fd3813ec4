/*
 * Appends a known byte pattern to a file from a writer thread, which the destructor stops and
 * joins.
 */
#include "tests/dshow/growing_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace dshow_test {

GrowingFile::GrowingFile(std::string path, size_t chunkBytes, int chunks, int intervalMs) : path_(std::move(path)) {
  int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    finished_ = true;
    return;
  }
  writer_ = std::thread([this, fd, chunkBytes, chunks, intervalMs] {
    std::vector<char> chunk(chunkBytes);
    for (int i = 0; i < chunks && !stop_; ++i) {
      // The pattern runs on across chunks: with 100-byte chunks, the second starts at value 100,
      // and byte 256 is 0 again.
      for (size_t b = 0; b < chunkBytes; ++b) chunk[b] = char((written_ + b) & 0xFF);
      if (write(fd, chunk.data(), chunk.size()) != ssize_t(chunk.size())) break;
      // Raised after the write, so Written() does not run ahead of the file.
      written_ += chunk.size();
      std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
    }
    close(fd);
    finished_ = true;
  });
}

GrowingFile::~GrowingFile() {
  stop_ = true;
  if (writer_.joinable()) writer_.join();
}

}  // namespace dshow_test
