#pragma once
// An IStream over a growable block of memory: what objects save their state
// into before it goes to a file or a registry value, and what they load it
// back from.

#include <cstdint>
#include <vector>

#include "platform/com/persist.h"

class CMemoryStream : public ComObject<IStream> {
 public:
  CMemoryStream() = default;
  // A stream holding a copy of the bytes, positioned at their start.
  explicit CMemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

  HRESULT Read(void* pv, ULONG cb, ULONG* read) override;
  // Writing past the end grows the stream (a gap left by a seek reads as zeros).
  HRESULT Write(const void* pv, ULONG cb, ULONG* written) override;
  // A move to before the start fails with STG_E_INVALIDFUNCTION and leaves
  // the position where it was; beyond the end is allowed.
  HRESULT Seek(int64_t move, DWORD origin, uint64_t* newPosition) override;
  HRESULT SetSize(uint64_t newSize) override;
  HRESULT CopyTo(IStream* to, uint64_t cb, uint64_t* read, uint64_t* written) override;
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(uint64_t, uint64_t, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(uint64_t, uint64_t, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Stat(STATSTG* stat, DWORD flags) override;
  // An independent stream over a copy of the bytes, at the same position.
  HRESULT Clone(IStream** clone) override;

  const std::vector<uint8_t>& Bytes() const { return data_; }
  uint64_t Position() const { return pos_; }

 protected:
  void* QueryExtra(REFIID riid) override {
    return riid == IID_ISequentialStream ? static_cast<ISequentialStream*>(this) : nullptr;
  }

 private:
  // Streams are held in memory: sizes beyond this are refused, not attempted.
  static constexpr uint64_t kMaxSize = uint64_t(1) << 31;

  std::vector<uint8_t> data_;
  uint64_t pos_ = 0;
};

// A new empty memory stream (or one holding a copy of `bytes`) with one
// reference, for callers that only know IStream.
HRESULT CreateMemoryStream(IStream** out, std::vector<uint8_t> bytes = {});
