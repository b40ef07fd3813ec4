/*
 * Opens a regular file and lets the downstream side pull its bytes through the output pin, either
 * directly or by queued requests. Load sets the descriptor and the offered type that the pin reads
 * back from its filter, so before a successful Load the pin offers no type. SyncRead and
 * SyncReadAligned read at once; Request only queues a sample, and the read happens on the thread
 * that calls WaitForNext. Reads use pread, which moves no shared file position, so concurrent
 * reads do not disturb each other.
 */
#include "platform/dshow/filesource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/com/task_mem.h"
#include "platform/dshow/allocator.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/guids.h"
#include "platform/text/utf.h"

namespace {

// The reader hands out bytes at any position: it asks no alignment.
constexpr LONG kReaderAlignment = 1;

// pread until `length` bytes or the end of the file; -1 on an error.
ssize_t ReadFully(int fd, BYTE* buffer, size_t length, off_t position) {
  // One pread may return fewer bytes than asked, so the loop resumes at position + done. With 100
  // bytes wanted at offset 950 of a 1000-byte file, it gets 50, then 0, and returns 50.
  size_t done = 0;
  while (done < length) {
    ssize_t n = pread(fd, buffer + done, length - done, position + off_t(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += size_t(n);
  }
  return ssize_t(done);
}

}  // namespace

// ---- output pin -----------------------------------------------------------------------

CAsyncOutputPin::CAsyncOutputPin(CAsyncFileSource* source, CCritSec* lock)
    : CBasePin("CAsyncOutputPin", source, lock, nullptr, u"Output", PINDIR_OUTPUT), source_(source) {}

HRESULT CAsyncOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_IAsyncReader) return GetInterface(static_cast<IAsyncReader*>(this), ppv);
  return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CAsyncOutputPin::CheckMediaType(const CMediaType* mt) {
  if (source_->FileDescriptor() < 0) return E_UNEXPECTED;
  const CMediaType& offered = source_->OfferedType();
  // Only major type and subtype count; the format is ignored. S_FALSE passes SUCCEEDED, so a
  // caller has to compare with S_OK.
  return mt->majortype == offered.majortype && mt->subtype == offered.subtype ? S_OK : S_FALSE;
}

HRESULT CAsyncOutputPin::GetMediaType(int position, CMediaType* mt) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0 || source_->FileDescriptor() < 0) return VFW_S_NO_MORE_ITEMS;
  *mt = source_->OfferedType();
  return S_OK;
}

HRESULT CAsyncOutputPin::RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* props,
                                          IMemAllocator** actual) {
  if (!props || !actual) return E_POINTER;
  *actual = nullptr;
  return GuardedCall([&]() -> HRESULT {
    ALLOCATOR_PROPERTIES want = *props, got{};
    if (want.cbAlign < kReaderAlignment) want.cbAlign = kReaderAlignment;
    // The caller's allocator is used if it accepts the properties; otherwise a new CMemAllocator
    // is tried. Either way the caller receives a reference it must release.
    if (preferred && SUCCEEDED(preferred->SetProperties(&want, &got))) {
      preferred->AddRef();
      *actual = preferred;
      return S_OK;
    }
    ComPtr<IMemAllocator> own;
    HRESULT hr = CMemAllocator::Create(own.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    hr = own->SetProperties(&want, &got);
    if (FAILED(hr)) return hr;
    *actual = own.Detach();
    return S_OK;
  });
}

HRESULT CAsyncOutputPin::ReadInto(IMediaSample* sample) {
  REFERENCE_TIME start = 0, stop = 0;
  if (FAILED(sample->GetTime(&start, &stop))) return E_INVALIDARG;
  // Sample times carry byte offsets multiplied by UNITS. A start of 4096 * UNITS and a stop of
  // 6144 * UNITS mean 2048 bytes from offset 4096.
  const LONGLONG position = start / UNITS;
  const LONGLONG length = (stop - start) / UNITS;
  if (position < 0 || length < 0 || length > sample->GetSize()) return E_INVALIDARG;
  BYTE* buffer = nullptr;
  if (FAILED(sample->GetPointer(&buffer)) || (!buffer && length > 0)) return E_POINTER;
  ssize_t got = ReadFully(source_->FileDescriptor(), buffer, size_t(length), off_t(position));
  if (got < 0) return HResultFromErrno(errno);
  // The real count is stored even when short, since S_FALSE alone does not say how many bytes
  // arrived.
  sample->SetActualDataLength(LONG(got));
  return got == length ? S_OK : S_FALSE;
}

HRESULT CAsyncOutputPin::Request(IMediaSample* sample, uintptr_t user) {
  if (!sample) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    std::lock_guard lock(readerLock_);
    if (flushing_) return VFW_E_WRONG_STATE;
    // The queue holds its own reference until WaitForNext detaches it, so the caller may release
    // the sample meanwhile.
    queue_.push_back({ComPtr<IMediaSample>(sample), user});
    queued_.notify_one();
    return S_OK;
  });
}

HRESULT CAsyncOutputPin::WaitForNext(DWORD msTimeout, IMediaSample** sample, uintptr_t* user) {
  if (!sample || !user) return E_POINTER;
  *sample = nullptr;
  *user = 0;
  return GuardedCall([&]() -> HRESULT {
    Pending next;
    {
      std::unique_lock lock(readerLock_);
      // flushing_ is part of the condition so that BeginFlush ends even an INFINITE wait on an
      // empty queue.
      auto ready = [&] { return flushing_ || !queue_.empty(); };
      if (msTimeout == INFINITE) queued_.wait(lock, ready);
      else queued_.wait_for(lock, std::chrono::milliseconds(msTimeout), ready);
      if (queue_.empty()) return flushing_ ? VFW_E_WRONG_STATE : VFW_E_TIMEOUT;
      next = std::move(queue_.front());
      queue_.pop_front();
      if (flushing_) {
        // A flush hands the caller its sample back unread.
        *user = next.user;
        *sample = next.sample.Detach();
        return VFW_E_WRONG_STATE;
      }
    }
    // The lock is already released, so a slow read holds up neither Request nor BeginFlush. The
    // sample goes back to the caller even when the read fails, with the failure in hr.
    HRESULT hr = ReadInto(next.sample.Get());
    *user = next.user;
    *sample = next.sample.Detach();
    return hr;
  });
}

HRESULT CAsyncOutputPin::SyncReadAligned(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  return GuardedCall([&] { return ReadInto(sample); });
}

HRESULT CAsyncOutputPin::SyncRead(LONGLONG position, LONG length, BYTE* buffer) {
  // A null buffer is accepted for a zero length: nothing is read and the result is S_OK.
  if (!buffer && length > 0) return E_POINTER;
  if (position < 0 || length < 0) return E_INVALIDARG;
  ssize_t got = ReadFully(source_->FileDescriptor(), buffer, size_t(length), off_t(position));
  if (got < 0) return HResultFromErrno(errno);
  return got == length ? S_OK : S_FALSE;
}

HRESULT CAsyncOutputPin::Length(LONGLONG* total, LONGLONG* available) {
  if (!total || !available) return E_POINTER;
  // Asked again at every call: a file still being written grows.
  struct stat st {};
  if (fstat(source_->FileDescriptor(), &st) != 0) return HResultFromErrno(errno);
  *total = *available = LONGLONG(st.st_size);
  return S_OK;
}

HRESULT CAsyncOutputPin::BeginFlush() {
  std::lock_guard lock(readerLock_);
  // The queue is kept: while the flag is set, each WaitForNext returns one queued sample unread,
  // and Request refuses new ones.
  flushing_ = true;
  queued_.notify_all();
  return S_OK;
}

HRESULT CAsyncOutputPin::EndFlush() {
  std::lock_guard lock(readerLock_);
  flushing_ = false;
  return S_OK;
}

// ---- filter -----------------------------------------------------------------------------

CAsyncFileSource::CAsyncFileSource(IUnknown* outer)
    : CBaseFilter("CAsyncFileSource", outer, &lock_, CLSID_AsyncReader), pin_(this, &lock_) {
  type_.majortype = MEDIATYPE_Stream;
  type_.subtype = GUID_NULL;
  type_.formattype = GUID_NULL;
}

CAsyncFileSource::~CAsyncFileSource() {
  if (fd_ >= 0) close(fd_);
}

CUnknown* CAsyncFileSource::CreateInstance(IUnknown* outer, HRESULT* phr) {
  auto* source = new (std::nothrow) CAsyncFileSource(outer);
  if (phr) *phr = source ? S_OK : E_OUTOFMEMORY;
  return source;
}

HRESULT CAsyncFileSource::CreateInstance(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  HRESULT hr = S_OK;
  CUnknown* obj = CreateInstance(nullptr, &hr);
  if (!obj) return hr;
  // This reference spans the query and is given back afterwards, so the caller is left only with
  // the one the query handed out.
  obj->NonDelegatingAddRef();
  hr = obj->NonDelegatingQueryInterface(riid, ppv);
  obj->NonDelegatingRelease();
  return hr;
}

HRESULT CAsyncFileSource::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_IFileSourceFilter) return GetInterface(static_cast<IFileSourceFilter*>(this), ppv);
  return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CAsyncFileSource::Load(const char16_t* fileName, const AM_MEDIA_TYPE* mt) {
  if (!fileName) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    CAutoLock lock(&lock_);
    if (fd_ >= 0) return E_UNEXPECTED;
    const std::string path = Utf16ToUtf8(fileName);
    // Not blocking on open: a FIFO named here must not hang the caller.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return HResultFromErrno(errno);
    struct stat st {};
    if (fstat(fd, &st) != 0) {
      // close may overwrite errno, so it is saved first.
      int err = errno;
      close(fd);
      return HResultFromErrno(err);
    }
    if (!S_ISREG(st.st_mode)) {
      close(fd);
      return HResultFromErrno(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    }
    // O_NONBLOCK was needed only for the open; once the file is known to be regular it is cleared
    // again.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    path_ = fileName;
    if (mt) {
      type_.majortype = mt->majortype;
      type_.subtype = mt->subtype;
    }
    return S_OK;
  });
}

HRESULT CAsyncFileSource::GetCurFile(char16_t** fileName, AM_MEDIA_TYPE* mt) {
  if (!fileName) return E_POINTER;
  *fileName = nullptr;
  CAutoLock lock(&lock_);
  if (fd_ < 0) return E_FAIL;
  // The terminator is counted: a name of 4 units needs (4 + 1) * 2 = 10 bytes. The caller frees
  // the copy with CoTaskMemFree.
  const size_t bytes = (path_.size() + 1) * sizeof(char16_t);
  auto* copy = static_cast<char16_t*>(CoTaskMemAlloc(bytes));
  if (!copy) return E_OUTOFMEMORY;
  std::memcpy(copy, path_.c_str(), bytes);
  *fileName = copy;
  if (mt) return CopyMediaType(mt, &type_);
  return S_OK;
}
