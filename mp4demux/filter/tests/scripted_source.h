#pragma once
// A file source over bytes in memory whose reader can be scripted: the
// length it reports can grow or shrink while the file is read, and reads from a
// given position on can fail. It records how far the reads went.

#include <atomic>
#include <vector>

#include "platform/dshow/filter.h"
#include "platform/dshow/pins.h"

namespace mp4demux::testing {

class ScriptedSource;

class ScriptedReaderPin : public CBasePin, public IAsyncReader {
 public:
  explicit ScriptedReaderPin(ScriptedSource* source, CCritSec* lock);

  HRESULT QueryInterface(REFIID riid, void** ppv) override { return CBasePin::QueryInterface(riid, ppv); }
  ULONG AddRef() override { return CBasePin::AddRef(); }
  ULONG Release() override { return CBasePin::Release(); }
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT GetMediaType(int position, CMediaType* mt) override;

  HRESULT RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* props, IMemAllocator** actual) override;
  HRESULT Request(IMediaSample*, uintptr_t) override { return E_NOTIMPL; }
  HRESULT WaitForNext(DWORD, IMediaSample**, uintptr_t*) override { return E_NOTIMPL; }
  HRESULT SyncReadAligned(IMediaSample* sample) override;
  HRESULT SyncRead(LONGLONG position, LONG length, BYTE* buffer) override;
  HRESULT Length(LONGLONG* total, LONGLONG* available) override;
  HRESULT BeginFlush() override { return S_OK; }
  HRESULT EndFlush() override { return S_OK; }

 private:
  ScriptedSource* source_;
};

class ScriptedSource : public CBaseFilter {
 public:
  // A new source with one reference.
  static ScriptedSource* Create(std::vector<uint8_t> bytes);

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &pin_ : nullptr; }
  IPin* Output() { return &pin_; }

  // --- script ---
  // The length reported: the whole file unless set lower.
  std::atomic<LONGLONG> visible;
  // After this many aligned reads the length becomes `resizeTo` (-1 never):
  // a file still being written, or one cut short while it is read.
  std::atomic<int> resizeAfterReads{-1};
  std::atomic<LONGLONG> resizeTo{0};
  // Aligned reads at or past this position fail with `failure` (-1 never).
  std::atomic<LONGLONG> failAt{-1};
  HRESULT failure = HRESULT(0x80070017);  // a data error

  // --- what happened ---
  std::atomic<LONGLONG> readEnd{0};  // the end of the furthest aligned read
  std::atomic<int> alignedReads{0};

 private:
  friend class ScriptedReaderPin;
  explicit ScriptedSource(std::vector<uint8_t> bytes);
  CCritSec lock_;
  std::vector<uint8_t> bytes_;
  ScriptedReaderPin pin_;
};

}  // namespace mp4demux::testing
