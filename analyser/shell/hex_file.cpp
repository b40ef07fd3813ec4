/*
 * Keeps the read position itself and hands it to each positioned read, so Seek only records a
 * number and touches no file.
 */
#include "analyser/shell/hex_file.h"

HRESULT CHexFile::Open(const std::string& path) {
  Close();
  return file_.Open(path, File::Mode::Read);
}

void CHexFile::Close() {
  file_.Close();
  position_ = 0;
}

int64_t CHexFile::Size() const {
  int64_t size = 0;
  if (!file_.IsOpen() || FAILED(file_.Size(&size))) return 0;
  return size;
}

bool CHexFile::Seek(int64_t position) {
  if (position < 0) return false;
  position_ = position;
  return true;
}

HRESULT CHexFile::Read(void* buffer, size_t size, size_t* bytesRead) {
  *bytesRead = 0;
  if (!file_.IsOpen()) return E_FAIL;
  size_t read = 0;
  const HRESULT hr = file_.ReadAt(position_, buffer, size, &read);
  if (FAILED(hr)) return hr;
  // Advances by what arrived, not by what was asked: 50 bytes of 192 move it by 50.
  position_ += static_cast<int64_t>(read);
  *bytesRead = read;
  return read == size ? S_OK : S_FALSE;
}
