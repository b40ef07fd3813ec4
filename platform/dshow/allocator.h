#pragma once
// Media samples and the allocators that lend them out.
//
// A sample taken with GetBuffer holds a reference on its allocator until it
// comes back, so the allocator (and the memory under the sample) lives as
// long as any sample is out, even after its creator released it and
// decommitted.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/cunknown.h"
#include "platform/dshow/interfaces.h"

class CBaseAllocator;

// The allocation granularity sequential allocators align their blocks to.
constexpr LONG kAllocationGranularity = 64 * 1024;

class CMediaSample : public IMediaSample2 {
 public:
  // `allocator` (may be null) gets the sample back at its last release;
  // without one the sample deletes itself.
  CMediaSample(const char* name, CBaseAllocator* allocator, HRESULT* phr, BYTE* buffer = nullptr,
               LONG length = 0);
  CMediaSample(const CMediaSample&) = delete;
  CMediaSample& operator=(const CMediaSample&) = delete;
  virtual ~CMediaSample();

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // Points the sample at bytes it does not own (a wrapper over part of a
  // larger buffer); the actual length becomes `length`.
  HRESULT SetPointer(BYTE* buffer, LONG length);

  HRESULT GetPointer(BYTE** buffer) override;
  LONG GetSize() override { return m_cbBuffer; }
  HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override;
  HRESULT SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override;
  HRESULT IsSyncPoint() override { return (m_dwFlags & AM_SAMPLE_SPLICEPOINT) ? S_OK : S_FALSE; }
  HRESULT SetSyncPoint(BOOL sync) override { return SetFlag(AM_SAMPLE_SPLICEPOINT, sync); }
  HRESULT IsPreroll() override { return (m_dwFlags & AM_SAMPLE_PREROLL) ? S_OK : S_FALSE; }
  HRESULT SetPreroll(BOOL preroll) override { return SetFlag(AM_SAMPLE_PREROLL, preroll); }
  LONG GetActualDataLength() override { return m_lActual; }
  HRESULT SetActualDataLength(LONG length) override;
  HRESULT GetMediaType(AM_MEDIA_TYPE** mt) override;
  HRESULT SetMediaType(AM_MEDIA_TYPE* mt) override;
  HRESULT IsDiscontinuity() override { return (m_dwFlags & AM_SAMPLE_DATADISCONTINUITY) ? S_OK : S_FALSE; }
  HRESULT SetDiscontinuity(BOOL discontinuity) override {
    return SetFlag(AM_SAMPLE_DATADISCONTINUITY, discontinuity);
  }
  HRESULT GetMediaTime(LONGLONG* start, LONGLONG* end) override;
  HRESULT SetMediaTime(LONGLONG* start, LONGLONG* end) override;
  HRESULT GetProperties(DWORD cb, BYTE* properties) override;
  HRESULT SetProperties(DWORD cb, const BYTE* properties) override;

 protected:
  friend class CBaseAllocator;
  // Back to the state GetBuffer hands out: times, flags and type cleared.
  void ResetForReuse();
  HRESULT SetFlag(DWORD flag, BOOL on) {
    if (on) m_dwFlags |= flag;
    else m_dwFlags &= ~flag;
    return S_OK;
  }

  const char* m_pName;
  DWORD m_dwFlags = 0;
  DWORD m_dwTypeSpecificFlags = 0;
  BYTE* m_pBuffer;
  LONG m_lActual;
  LONG m_cbBuffer;
  CBaseAllocator* m_pAllocator;
  REFERENCE_TIME m_Start = 0;
  REFERENCE_TIME m_End = 0;
  LONGLONG m_MediaStart = 0;
  LONGLONG m_MediaEnd = 0;
  bool m_bMediaTimeValid = false;
  AM_MEDIA_TYPE* m_pMediaType = nullptr;
  DWORD m_dwStreamId = 0;
  std::atomic<ULONG> m_cRef{0};
};

class CBaseAllocator : public CUnknown, public IMemAllocatorCallbackTemp {
 public:
  CBaseAllocator(const char* name, IUnknown* outer, HRESULT* phr);
  ~CBaseAllocator() override;
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  HRESULT SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
  HRESULT GetProperties(ALLOCATOR_PROPERTIES* props) override;
  HRESULT Commit() override;
  HRESULT Decommit() override;
  HRESULT GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop, DWORD flags) override;
  HRESULT ReleaseBuffer(IMediaSample* sample) override;
  HRESULT SetNotify(IMemAllocatorNotifyCallbackTemp* notify) override;
  HRESULT GetFreeCount(LONG* free) override;

  bool IsCommitted() const;

 protected:
  // Makes the samples for the current properties; called under m_Lock.
  // S_FALSE when the existing buffers already fit.
  virtual HRESULT Alloc();
  // Releases the samples and their memory; called under m_Lock when every
  // sample is back.
  virtual void Free() = 0;
  // The size SetProperties settles on for a request (the base keeps it).
  virtual HRESULT AdjustProperties(ALLOCATOR_PROPERTIES* props);

  mutable std::mutex m_Lock;
  std::condition_variable m_FreeChanged;
  std::vector<CMediaSample*> m_lFree;  // samples not lent out
  LONG m_lAllocated = 0;               // samples that exist
  LONG m_lCount = 0;
  LONG m_lSize = 0;
  LONG m_lAlignment = 0;
  LONG m_lPrefix = 0;
  bool m_bChanged = false;  // properties changed since the last Alloc
  bool m_bCommitted = false;
  bool m_bDecommitInProgress = false;
  ComPtr<IMemAllocatorNotifyCallbackTemp> m_pNotify;

 private:
  void FreeIfAllBackLocked();
};

// Lends out samples over one block of memory it allocates itself.
class CMemAllocator : public CBaseAllocator {
 public:
  CMemAllocator(const char* name, IUnknown* outer, HRESULT* phr);
  ~CMemAllocator() override;
  // A new allocator with one reference, as its IMemAllocator.
  static HRESULT Create(IMemAllocator** out);

 protected:
  HRESULT Alloc() override;
  void Free() override;
  HRESULT AdjustProperties(ALLOCATOR_PROPERTIES* props) override;

 private:
  void FreeSamplesLocked();
  BYTE* m_pBuffer = nullptr;
  size_t m_cbBuffer = 0;
};
