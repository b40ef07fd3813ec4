#pragma once
// Files opened by path with 64-bit offsets. Media, index and picture files are
// opened only when they are regular files; anything else is refused with
// ERROR_ACCESS_DENIED, as opening a folder is.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/com/hresult.h"

class File {
 public:
  enum class Mode { Read, ReadWrite, CreateTruncate };

  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& o) noexcept;
  File& operator=(File&& o) noexcept;
  ~File() { Close(); }

  // Returns S_OK or an HRESULT made from the Win32 error of the failure.
  HRESULT Open(const std::string& path, Mode mode);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Size now (the file may grow while it is read).
  HRESULT Size(int64_t* size) const;
  // Reads up to `size` bytes at `offset`; *read < size only at end of file.
  HRESULT ReadAt(int64_t offset, void* data, size_t size, size_t* read) const;
  // Writes all bytes at `offset`.
  HRESULT WriteAt(int64_t offset, const void* data, size_t size);
  HRESULT Flush();
  int Descriptor() const { return fd_; }

 private:
  int fd_ = -1;
};

// True when the path names an existing regular file.
bool IsRegularFile(const std::string& path);
