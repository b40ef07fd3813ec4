#pragma once
// The file source's reader as the byte stream uses it, over bytes in
// memory: positioned synchronous reads and the file's length. `available`
// can be set below the length to stand for a file still being written.

#include <cstring>
#include <vector>

#include "platform/dshow/interfaces.h"

namespace mp4demux::testing {

class MemoryAsyncReader final : public IAsyncReader {
 public:
  explicit MemoryAsyncReader(std::vector<uint8_t> bytes)
      : bytes_(std::move(bytes)), available_(static_cast<LONGLONG>(bytes_.size())) {}
  void SetAvailable(LONGLONG available) { available_ = available; }

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT RequestAllocator(IMemAllocator*, ALLOCATOR_PROPERTIES*, IMemAllocator**) override { return E_NOTIMPL; }
  HRESULT Request(IMediaSample*, uintptr_t) override { return E_NOTIMPL; }
  HRESULT WaitForNext(DWORD, IMediaSample**, uintptr_t*) override { return E_NOTIMPL; }
  HRESULT SyncReadAligned(IMediaSample*) override { return E_NOTIMPL; }
  HRESULT SyncRead(LONGLONG position, LONG length, BYTE* buffer) override {
    if (position < 0 || length < 0 || static_cast<uint64_t>(position) + static_cast<uint64_t>(length) > bytes_.size())
      return E_FAIL;
    std::memcpy(buffer, bytes_.data() + position, static_cast<size_t>(length));
    return S_OK;
  }
  HRESULT Length(LONGLONG* total, LONGLONG* available) override {
    *total = static_cast<LONGLONG>(bytes_.size());
    *available = available_;
    return S_OK;
  }
  HRESULT BeginFlush() override { return S_OK; }
  HRESULT EndFlush() override { return S_OK; }

 private:
  std::vector<uint8_t> bytes_;
  LONGLONG available_;
};

}  // namespace mp4demux::testing
