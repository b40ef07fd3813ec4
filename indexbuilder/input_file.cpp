/*
 * Reads a file in sequence into the caller's buffer, keeping the read position here and passing it
 * to each ReadAt. Open closes first and so starts at 0; Read advances by the bytes it got, and
 * Seek only sets the number.
 */
#include "indexbuilder/input_file.h"

#include <fcntl.h>

#include <algorithm>

#include "spl/buffer_sequential.h"

HRESULT CInputFile::Open(const std::string& path) {
  Close();
  HRESULT hr = file_.Open(path, File::Mode::Read);
  if (FAILED(hr)) return hr;
  // Read from start to end: the kernel may read further ahead. Advice only.
  posix_fadvise(file_.Descriptor(), 0, 0, POSIX_FADV_SEQUENTIAL);
  path_ = path;
  return S_OK;
}

void CInputFile::Close() {
  file_.Close();
  path_.clear();
  position_ = 0;
}

int64_t CInputFile::GetFileSize() const {
  int64_t size = 0;
  return file_.IsOpen() && SUCCEEDED(file_.Size(&size)) ? size : 0;
}

bool CInputFile::Seek(int64_t position) {
  if (!file_.IsOpen() || position < 0) return false;
  position_ = position;
  return true;
}

HRESULT CInputFile::Read(SPL::BufferSequential& buffer, uint32_t n, uint32_t* read) {
  *read = 0;
  if (!file_.IsOpen()) return E_FAIL;
  n = std::min(n, buffer.GetFreeSize());
  size_t got = 0;
  HRESULT hr = file_.ReadAt(position_, buffer.GetWritePtr(), n, &got);
  if (FAILED(hr)) return hr;
  position_ += static_cast<int64_t>(got);
  buffer.Commit(static_cast<uint32_t>(got));
  *read = static_cast<uint32_t>(got);
  // Measured against the cut n: with 1000 bytes of room, a request for 4096 that gets 1000 is
  // S_OK, one that gets 600 S_FALSE.
  return got == n ? S_OK : S_FALSE;
}
