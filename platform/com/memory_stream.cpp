/*
 * Implements a seekable byte stream over one vector and a position that reading, writing, seeking
 * and copying share. The position may lie past the last byte: a read there returns nothing, and
 * the next write fills the gap. Growth through Write or SetSize stops at kMaxSize, and an
 * allocation that throws std::bad_alloc comes back as an HRESULT.
 */
#include "platform/com/memory_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

HRESULT CMemoryStream::Read(void* pv, ULONG cb, ULONG* read) {
  if (read) *read = 0;
  if (!pv && cb) return STG_E_INVALIDFUNCTION;
  // The position can be past the end after a seek or a shrinking SetSize, and the unsigned
  // subtraction would then wrap to a huge count. With 10 bytes and position 8, a request for 5
  // gets 2; at position 12 it gets 0, still with S_OK.
  uint64_t available = pos_ < data_.size() ? data_.size() - pos_ : 0;
  ULONG n = static_cast<ULONG>(std::min<uint64_t>(cb, available));
  if (n) std::memcpy(pv, data_.data() + pos_, n);
  pos_ += n;
  if (read) *read = n;
  return S_OK;
}

HRESULT CMemoryStream::Write(const void* pv, ULONG cb, ULONG* written) {
  if (written) *written = 0;
  if (!pv && cb) return STG_E_INVALIDFUNCTION;
  if (!cb) return S_OK;
  uint64_t end = pos_ + cb;
  if (end > kMaxSize) return STG_E_MEDIUMFULL;
  try {
    // Only growth resizes, so overwriting in the middle keeps the bytes that follow. With 4 bytes
    // stored, position 6 and cb 3, the size becomes 9 and bytes 4 and 5 are zero.
    if (end > data_.size()) data_.resize(end);
  } catch (const std::bad_alloc&) {
    return STG_E_MEDIUMFULL;
  }
  std::memcpy(data_.data() + pos_, pv, cb);
  pos_ = end;
  if (written) *written = cb;
  return S_OK;
}

HRESULT CMemoryStream::Seek(int64_t move, DWORD origin, uint64_t* newPosition) {
  int64_t base = 0;
  switch (origin) {
    case STREAM_SEEK_SET: base = 0; break;
    case STREAM_SEEK_CUR: base = int64_t(pos_); break;
    case STREAM_SEEK_END: base = int64_t(data_.size()); break;
    default: return STG_E_INVALIDFUNCTION;
  }
  if (move < -base || move > int64_t(kMaxSize)) return STG_E_INVALIDFUNCTION;
  pos_ = uint64_t(base + move);
  if (newPosition) *newPosition = pos_;
  return S_OK;
}

HRESULT CMemoryStream::SetSize(uint64_t newSize) {
  if (newSize > kMaxSize) return STG_E_MEDIUMFULL;
  try {
    data_.resize(newSize);
  } catch (const std::bad_alloc&) {
    return STG_E_MEDIUMFULL;
  }
  return S_OK;
}

HRESULT CMemoryStream::CopyTo(IStream* to, uint64_t cb, uint64_t* read, uint64_t* written) {
  if (read) *read = 0;
  if (written) *written = 0;
  if (!to) return STG_E_INVALIDFUNCTION;
  uint64_t available = pos_ < data_.size() ? data_.size() - pos_ : 0;
  ULONG n = static_cast<ULONG>(std::min<uint64_t>({cb, available, kMaxSize}));
  ULONG done = 0;
  HRESULT hr = to->Write(n ? data_.data() + pos_ : nullptr, n, &done);
  pos_ += n;
  if (read) *read = n;
  if (written) *written = done;
  return hr;
}

HRESULT CMemoryStream::Stat(STATSTG* stat, DWORD) {
  if (!stat) return STG_E_INVALIDFUNCTION;
  *stat = STATSTG{};
  stat->type = 2;  // a stream
  stat->cbSize = data_.size();
  return S_OK;
}

HRESULT CMemoryStream::Clone(IStream** clone) {
  if (!clone) return STG_E_INVALIDFUNCTION;
  *clone = nullptr;
  auto* copy = new (std::nothrow) CMemoryStream();
  if (!copy) return E_OUTOFMEMORY;
  try {
    copy->data_ = data_;
  } catch (const std::bad_alloc&) {
    copy->Release();
    return E_OUTOFMEMORY;
  }
  copy->pos_ = pos_;
  *clone = copy;
  return S_OK;
}

HRESULT CreateMemoryStream(IStream** out, std::vector<uint8_t> bytes) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) CMemoryStream(std::move(bytes));
  return *out ? S_OK : E_OUTOFMEMORY;
}
