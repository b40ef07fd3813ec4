#pragma once
// Where the analysis session reads its bytes: an abstract byte source and
// its file implementation. A read fills the free space of the session's
// buffer; the position advances by what was read and moves with Seek.

#include <cstdint>
#include <string>

#include "platform/com/hresult.h"
#include "platform/file/file.h"
#include "spl/buffer_sequential.h"

class CInputSource {
 public:
  virtual ~CInputSource() = default;
  // Total size in bytes (0 when closed).
  virtual int64_t GetSize() const = 0;
  // Moves the read position to an absolute offset.
  virtual bool Seek(int64_t position) = 0;
  virtual int64_t GetPosition() const = 0;
  // Reads up to min(maxBytes, free space of buffer) bytes into the buffer and
  // commits them. S_OK when all were read, S_FALSE when the source ended
  // first, a failure code when the read failed (nothing committed).
  virtual HRESULT Read(SPL::BufferSequential* buffer, uint32_t maxBytes, uint32_t* bytesRead) = 0;
};

class CFileInputSource : public CInputSource {
 public:
  CFileInputSource() = default;
  CFileInputSource(const CFileInputSource&) = delete;
  CFileInputSource& operator=(const CFileInputSource&) = delete;

  // Closes any open file first. A missing file gives 0x80070002; a folder
  // or anything else that is not a regular file gives 0x80070005.
  HRESULT Open(const std::string& path);
  void Close();
  bool IsOpen() const { return file_.IsOpen(); }

  int64_t GetSize() const override;
  bool Seek(int64_t position) override;
  int64_t GetPosition() const override { return position_; }
  HRESULT Read(SPL::BufferSequential* buffer, uint32_t maxBytes, uint32_t* bytesRead) override;

 private:
  File file_;
  int64_t position_ = 0;
};
