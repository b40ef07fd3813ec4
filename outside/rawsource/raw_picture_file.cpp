/*
 * Turns a picture number into a byte range of the open file and into a time. The object keeps the
 * file and its path but no picture format: parameters come with each call. Measure and ReadPicture
 * both take the picture size from RawPictureBytes, so the count and the read offsets agree.
 */
#include "outside/rawsource/raw_picture_file.h"

#include <cmath>

#include "platform/com/reference_time.h"
#include "platform/dshow/errors.h"

namespace outside {

int64_t RawPictureBytes(const RawSourceParameters& p) {
  const int64_t luma = int64_t(p.width) * p.height;
  // For 4 by 2 pixels luma is 8: UYVY takes 16 bytes, the planar formats 8 + 2 + 2 = 12.
  return p.formatCode == kRawFormatUyvy ? 2 * luma : luma + luma / 2;
}

int64_t RawPictureTime(int64_t n, double rate) {
  const double time = std::round(double(n) * UNITS / rate);
  // Compared as a double first, since converting one beyond int64_t's range is undefined.
  return time < double(MAX_TIME) ? int64_t(time) : MAX_TIME;
}

HRESULT RawPictureFile::Open(const std::string& path) {
  File file;
  HRESULT hr = file.Open(path, File::Mode::Read);
  if (FAILED(hr)) return hr;
  // Replaced only after the open succeeded, so a failure keeps the current file and path.
  file_ = std::move(file);
  path_ = path;
  return S_OK;
}

void RawPictureFile::Close() {
  file_.Close();
  path_.clear();
}

HRESULT RawPictureFile::Measure(const RawSourceParameters& p, RawFileLayout* layout) const {
  int64_t size = 0;
  HRESULT hr = file_.Size(&size);
  if (FAILED(hr)) return hr;
  RawFileLayout l;
  l.pictureBytes = RawPictureBytes(p);
  l.pictures = size / l.pictureBytes;
  l.trailingBytes = size % l.pictureBytes;
  if (l.pictures == 0) return VFW_E_INVALID_FILE_FORMAT;
  *layout = l;
  return S_OK;
}

HRESULT RawPictureFile::ReadExactly(int64_t offset, uint8_t* out, size_t size) const {
  size_t read = 0;
  HRESULT hr = file_.ReadAt(offset, out, size, &read);
  if (FAILED(hr)) return hr;
  return read == size ? S_OK : VFW_E_INVALID_FILE_FORMAT;
}

HRESULT RawPictureFile::ReadPicture(const RawSourceParameters& p, int64_t n, uint8_t* out) const {
  const int64_t bytes = RawPictureBytes(p);
  const int64_t at = n * bytes;
  if (p.formatCode != kRawFormatYv12R) return ReadExactly(at, out, size_t(bytes));
  // Y, U, V in the file; Y, V, U delivered.
  const int64_t luma = int64_t(p.width) * p.height, chroma = luma / 4;
  HRESULT hr = ReadExactly(at, out, size_t(luma));
  // With 8 luma bytes, U at file offset 8 goes to 10 and V at 10 goes to 8.
  if (SUCCEEDED(hr)) hr = ReadExactly(at + luma, out + luma + chroma, size_t(chroma));
  if (SUCCEEDED(hr)) hr = ReadExactly(at + luma + chroma, out + luma, size_t(chroma));
  return hr;
}

}  // namespace outside
