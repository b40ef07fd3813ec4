#pragma once
// The HEX viewer's own read-only handle on the analysed file, apart from the
// parse's, with a 64-bit read position.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/com/hresult.h"
#include "platform/file/file.h"

class CHexFile {
 public:
  // Closes a previous file (position 0) and opens path for reading: S_OK or
  // the system's error as an HRESULT (a missing file 0x80070002, a folder
  // 0x80070005).
  HRESULT Open(const std::string& path);
  void Close();
  bool IsOpen() const { return file_.IsOpen(); }

  // Size now, 0 while closed.
  int64_t Size() const;
  // Moves the read position; a negative one leaves it where it is.
  bool Seek(int64_t position);
  int64_t Position() const { return position_; }
  // Reads at the position and moves it past the bytes read: S_OK when all
  // `size` bytes were read, S_FALSE when the file ended first, E_FAIL while
  // closed, the system's error when the read failed (*bytesRead is 0 then).
  HRESULT Read(void* buffer, size_t size, size_t* bytesRead);

 private:
  File file_;
  int64_t position_ = 0;
};
