#pragma once
// A file that a second thread keeps appending to, as a recording in
// progress: `chunks` writes of `chunkBytes` bytes, `intervalMs` apart.

#include <atomic>
#include <string>
#include <thread>

namespace dshow_test {

class GrowingFile {
 public:
  GrowingFile(std::string path, size_t chunkBytes, int chunks, int intervalMs);
  ~GrowingFile();
  GrowingFile(const GrowingFile&) = delete;
  GrowingFile& operator=(const GrowingFile&) = delete;

  const std::string& Path() const { return path_; }
  // Bytes written and flushed so far.
  size_t Written() const { return written_; }
  bool Finished() const { return finished_; }

 private:
  std::string path_;
  std::atomic<size_t> written_{0};
  std::atomic<bool> finished_{false};
  std::atomic<bool> stop_{false};
  std::thread writer_;
};

}  // namespace dshow_test
