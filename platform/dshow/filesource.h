#pragma once
// "File Source (Async.)": a filter with one output pin of type
// MEDIATYPE_Stream through which the filter downstream pulls the bytes of a
// regular file (IAsyncReader). Reads run on the caller's thread; the only
// lock is the reader's own, taken briefly, so any thread may read.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "platform/dshow/filter.h"
#include "platform/dshow/pins.h"

class CAsyncFileSource;

class CAsyncOutputPin : public CBasePin, public IAsyncReader {
 public:
  CAsyncOutputPin(CAsyncFileSource* source, CCritSec* lock);

  HRESULT QueryInterface(REFIID riid, void** ppv) override { return CBasePin::QueryInterface(riid, ppv); }
  ULONG AddRef() override { return CBasePin::AddRef(); }
  ULONG Release() override { return CBasePin::Release(); }
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT GetMediaType(int position, CMediaType* mt) override;

  // IAsyncReader. BeginFlush and EndFlush serve IPin too: an output pin
  // gets no flush from upstream, so the name is the reader's alone.
  HRESULT RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* props, IMemAllocator** actual) override;
  HRESULT Request(IMediaSample* sample, uintptr_t user) override;
  HRESULT WaitForNext(DWORD msTimeout, IMediaSample** sample, uintptr_t* user) override;
  HRESULT SyncReadAligned(IMediaSample* sample) override;
  HRESULT SyncRead(LONGLONG position, LONG length, BYTE* buffer) override;
  HRESULT Length(LONGLONG* total, LONGLONG* available) override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;

 private:
  struct Pending {
    ComPtr<IMediaSample> sample;
    uintptr_t user;
  };
  // Reads the span the sample's times name into it; S_FALSE when the end
  // of the file cut it short.
  HRESULT ReadInto(IMediaSample* sample);

  CAsyncFileSource* source_;
  std::mutex readerLock_;  // a leaf: the queue and the flushing flag
  std::condition_variable queued_;
  std::deque<Pending> queue_;
  bool flushing_ = false;
};

class CAsyncFileSource : public CBaseFilter, public IFileSourceFilter {
 public:
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
  // For the built-in class table.
  static HRESULT CreateInstance(REFIID riid, void** ppv);
  ~CAsyncFileSource() override;

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // Stays unconnectable until a file is loaded.
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &pin_ : nullptr; }

  // Opens a regular file for reading; a missing, unreadable or special
  // file gives the HRESULT of its errno. `mt`, when given, replaces the
  // offered major type and subtype.
  HRESULT Load(const char16_t* fileName, const AM_MEDIA_TYPE* mt) override;
  HRESULT GetCurFile(char16_t** fileName, AM_MEDIA_TYPE* mt) override;

  int FileDescriptor() const { return fd_; }
  const CMediaType& OfferedType() const { return type_; }

 private:
  explicit CAsyncFileSource(IUnknown* outer);
  CCritSec lock_;
  CAsyncOutputPin pin_;
  CMediaType type_;
  std::u16string path_;
  int fd_ = -1;
};
