/*
 * Reads a file at an offset kept here: Seek only stores the number, and the next Read passes it to
 * the file and advances it by what arrived.
 */
#include "analyser/model/input_source.h"

#include <algorithm>

HRESULT CFileInputSource::Open(const std::string& path) {
  Close();
  const HRESULT hr = file_.Open(path, File::Mode::Read);
  if (FAILED(hr)) return hr;
  position_ = 0;
  return S_OK;
}

void CFileInputSource::Close() {
  file_.Close();
  position_ = 0;
}

int64_t CFileInputSource::GetSize() const {
  int64_t size = 0;
  if (!file_.IsOpen() || FAILED(file_.Size(&size))) return 0;
  return size;
}

bool CFileInputSource::Seek(int64_t position) {
  if (!file_.IsOpen() || position < 0) return false;
  position_ = position;
  return true;
}

HRESULT CFileInputSource::Read(SPL::BufferSequential* buffer, uint32_t maxBytes, uint32_t* bytesRead) {
  // Set before the checks, so a failed read reports 0 bytes.
  if (bytesRead) *bytesRead = 0;
  if (!file_.IsOpen() || !buffer) return E_FAIL;
  const uint32_t wanted = std::min(maxBytes, buffer->GetFreeSize());
  size_t got = 0;
  const HRESULT hr = file_.ReadAt(position_, buffer->GetWritePtr(), wanted, &got);
  if (FAILED(hr)) return hr;
  position_ += static_cast<int64_t>(got);
  buffer->Commit(static_cast<uint32_t>(got));
  if (bytesRead) *bytesRead = static_cast<uint32_t>(got);
  // With 16 bytes wanted and 10 got, the position moves by 10 and the result is S_FALSE.
  return got == wanted ? S_OK : S_FALSE;
}
