#pragma once
// Byte streams and the persistence interfaces that write an object's state
// into one. Filters save their parameters and graphs their layout through
// these; a memory implementation of IStream serves both.
//
// The identifiers are our own (minted once), since nothing outside the suite
// exchanges these interfaces with us.

#include <cstdint>

#include "platform/com/unknown.h"

// Origins of IStream::Seek.
enum STREAM_SEEK : DWORD { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 };

// What IStream::Stat reports. Only the size is meaningful for our streams.
struct STATSTG {
  char16_t* pwcsName = nullptr;  // CoTaskMemAlloc'd when asked for; we never name streams
  DWORD type = 0;
  uint64_t cbSize = 0;
};

enum STATFLAG : DWORD { STATFLAG_DEFAULT = 0, STATFLAG_NONAME = 1 };

struct ISequentialStream : IUnknown {
  static constexpr IID iid = MakeGuid("{164D8ED0-0B02-46E1-B847-5A2CA35A29E0}");  // minted

  // Reads up to cb bytes; *read (when given) says how many came. Fewer than
  // asked at the end of the stream is still S_OK.
  virtual HRESULT Read(void* pv, ULONG cb, ULONG* read) = 0;
  virtual HRESULT Write(const void* pv, ULONG cb, ULONG* written) = 0;

 protected:
  ~ISequentialStream() = default;
};

struct IStream : ISequentialStream {
  static constexpr IID iid = MakeGuid("{E390FBDE-90FD-4B40-AF80-9D0778CB896C}");  // minted

  virtual HRESULT Seek(int64_t move, DWORD origin, uint64_t* newPosition) = 0;
  virtual HRESULT SetSize(uint64_t newSize) = 0;
  virtual HRESULT CopyTo(IStream* to, uint64_t cb, uint64_t* read, uint64_t* written) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT LockRegion(uint64_t offset, uint64_t cb, DWORD lockType) = 0;
  virtual HRESULT UnlockRegion(uint64_t offset, uint64_t cb, DWORD lockType) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
  virtual HRESULT Clone(IStream** clone) = 0;

 protected:
  ~IStream() = default;
};

struct IPersist : IUnknown {
  static constexpr IID iid = MakeGuid("{E6F54D9D-4E2C-4DFE-A50D-55035F86AFB9}");  // minted

  virtual HRESULT GetClassID(CLSID* clsid) = 0;

 protected:
  ~IPersist() = default;
};

struct IPersistStream : IPersist {
  static constexpr IID iid = MakeGuid("{704F66DF-3414-4510-848C-35B48B4D0019}");  // minted

  // S_OK when the state changed since the last save, S_FALSE otherwise.
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT Load(IStream* stream) = 0;
  virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
  virtual HRESULT GetSizeMax(uint64_t* size) = 0;

 protected:
  ~IPersistStream() = default;
};

constexpr IID IID_ISequentialStream = ISequentialStream::iid;
constexpr IID IID_IStream = IStream::iid;
constexpr IID IID_IPersist = IPersist::iid;
constexpr IID IID_IPersistStream = IPersistStream::iid;
