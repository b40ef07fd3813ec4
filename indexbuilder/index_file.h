#pragma once
// The index file being written: created (or emptied) when named, written
// strictly in sequence at the end of a run. Its lock serialises the client
// thread that names the file and the worker that writes it, and is
// re-entrant so a writer may hold it across several writes.
//
// Another index builder writing the same file would interleave records, so
// the file is locked exclusively while open: a second opener fails with
// ERROR_SHARING_VIOLATION and the client tries another name.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/com/hresult.h"

class CIndexFile {
 public:
  CIndexFile() = default;
  virtual ~CIndexFile();
  CIndexFile(const CIndexFile&) = delete;
  CIndexFile& operator=(const CIndexFile&) = delete;

  // Creates or empties the file at an absolute path. A path that names no
  // regular file (a folder, a FIFO) is refused.
  HRESULT Open(const std::string& path);
  void Close();
  bool IsOpen() const;
  std::string GetPath() const;
  void SetSaveRelativePath(bool relative);
  bool GetSaveRelativePath() const;

  // Writes every byte at the current position; a short write is retried, and
  // a full disk is ERROR_DISK_FULL.
  HRESULT Write(const void* data, size_t size);
  // The 524-byte file header. The stored path is mediaPath, or with the
  // relative flag the path from the index file's folder to it. A path of
  // 256 UTF-16 units or more does not fit its terminated field and is
  // refused with ERROR_FILENAME_EXCED_RANGE.
  HRESULT WriteFileHeader(const std::string& mediaPath, const char* kindCode, uint16_t indexCount);

  std::recursive_mutex& Lock() { return lock_; }

 protected:
  // One write(2); tests replace it to model a full disk.
  virtual long WriteSome(int fd, const void* data, size_t size);

 private:
  void CloseLocked();

  mutable std::recursive_mutex lock_;
  bool relative_ = false;
  int fd_ = -1;
  std::string path_;
};

// The path from the folder of indexPath to mediaPath (both absolute), with
// '/' separators; empty when there is none.
std::string RelativeMediaPath(const std::string& indexPath, const std::string& mediaPath);
// path made absolute and lexically normal; empty when it cannot be (an empty
// path, a NUL inside it, no current folder).
std::string FullPathOf(const std::string& path);
