#pragma once
// The media file being indexed, read sequentially into the analyzer's
// buffer. Only regular files open: a FIFO or device would block the reading
// thread, a folder has no bytes.

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/com/hresult.h"
#include "platform/file/file.h"

namespace SPL {
class BufferSequential;
}

class CInputFile {
 public:
  HRESULT Open(const std::string& path);
  void Close();
  bool IsOpen() const { return file_.IsOpen(); }
  const std::string& GetPath() const { return path_; }
  // The size now: the file may grow or shrink while it is read.
  int64_t GetFileSize() const;
  int64_t GetPosition() const { return position_; }
  bool Seek(int64_t position);
  // Appends up to n bytes (cut to the buffer's free room) at the read
  // position; *read is 0 only at the end of the file.
  HRESULT Read(SPL::BufferSequential& buffer, uint32_t n, uint32_t* read);

 private:
  File file_;
  std::string path_;
  int64_t position_ = 0;
};
