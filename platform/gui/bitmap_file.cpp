#include "platform/gui/bitmap_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

constexpr int kBitsPerPixel = 32;

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

std::vector<uint8_t> Headers(int width, int height) {
  const uint32_t imageBytes = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * (kBitsPerPixel / 8);
  std::vector<uint8_t> h;
  h.reserve(kBitmapHeaderBytes);
  // File header.
  Put16(h, 0x4D42);  // "BM"
  Put32(h, kBitmapHeaderBytes + imageBytes);
  Put32(h, 0);  // reserved
  Put32(h, kBitmapHeaderBytes);
  // Information header; a positive height stores the rows bottom-up.
  Put32(h, 40);
  Put32(h, static_cast<uint32_t>(width));
  Put32(h, static_cast<uint32_t>(height));
  Put16(h, 1);  // planes
  Put16(h, kBitsPerPixel);
  Put32(h, 0);  // uncompressed
  for (int i = 0; i < 5; ++i) Put32(h, 0);  // image size, resolutions, colour counts
  return h;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

HRESULT WriteBitmapFile(const std::string& path, const uint8_t* bits, ptrdiff_t pitch, int width, int height) {
  if (!bits) return E_POINTER;
  const int64_t rowBytes = int64_t{width} * (kBitsPerPixel / 8);
  // The header's file size is 32 bits wide.
  if (width <= 0 || height <= 0 || pitch < rowBytes || rowBytes * height > INT32_MAX - kBitmapHeaderBytes)
    return E_INVALIDARG;
  if (path.empty()) return E_FAIL;

  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return E_FAIL;
  bool ok = true;
  const std::vector<uint8_t> headers = Headers(width, height);
  ok = WriteAll(fd, headers.data(), headers.size());
  // The fourth byte is written opaque: the picture leaves it 0 except where
  // something painted over it, and readers that take it for alpha would show
  // the rest transparent.
  std::vector<uint8_t> opaqueRow(static_cast<size_t>(rowBytes));
  for (int row = height - 1; ok && row >= 0; --row) {
    std::copy_n(bits + row * pitch, opaqueRow.size(), opaqueRow.begin());
    for (size_t i = 3; i < opaqueRow.size(); i += 4) opaqueRow[i] = 0xFF;
    ok = WriteAll(fd, opaqueRow.data(), opaqueRow.size());
  }
  // mkstemp makes the file private; a saved picture is for others to read too.
  ok = ok && ::fchmod(fd, 0644) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return E_FAIL;
  }
  return S_OK;
}
