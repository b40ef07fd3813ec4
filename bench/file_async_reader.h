/*
 * Serves a demultiplexer's SyncRead and Length calls straight from a file descriptor that is
 * opened in the constructor and closed in the destructor. The allocator and queued-request calls
 * answer E_NOTIMPL, so the caller has to pull its data with SyncRead.
 */
#pragma once
// The file source's reader as the demultiplexer sees it: synchronous
// positioned reads of a whole, local file.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "platform/dshow/interfaces.h"

namespace bench {

class FileAsyncReader final : public IAsyncReader {
 public:
  // The size is taken once here, and Length reports it from then on. Check Ok() before reading.
  explicit FileAsyncReader(const std::filesystem::path& path)
      : fd_(open(path.c_str(), O_RDONLY)), size_(std::filesystem::file_size(path)) {}
  ~FileAsyncReader() {
    if (fd_ >= 0) close(fd_);
  }
  bool Ok() const { return fd_ >= 0; }

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The count is fixed: Release never deletes, so the owner must keep the object alive while it is
  // in use.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT RequestAllocator(IMemAllocator*, ALLOCATOR_PROPERTIES*, IMemAllocator**) override { return E_NOTIMPL; }
  HRESULT Request(IMediaSample*, uintptr_t) override { return E_NOTIMPL; }
  HRESULT WaitForNext(DWORD, IMediaSample**, uintptr_t*) override { return E_NOTIMPL; }
  HRESULT SyncReadAligned(IMediaSample*) override { return E_NOTIMPL; }
  HRESULT SyncRead(LONGLONG position, LONG length, BYTE* buffer) override {
    // pread leaves the file position alone, so reads do not depend on each other. A short read at
    // the end of the file gives S_FALSE, as does an error.
    return pread(fd_, buffer, static_cast<size_t>(length), position) == length ? S_OK : S_FALSE;
  }
  HRESULT Length(LONGLONG* total, LONGLONG* available) override {
    *total = *available = static_cast<LONGLONG>(size_);
    return S_OK;
  }
  HRESULT BeginFlush() override { return S_OK; }
  HRESULT EndFlush() override { return S_OK; }

 private:
  int fd_;
  uintmax_t size_;
};

}  // namespace bench
