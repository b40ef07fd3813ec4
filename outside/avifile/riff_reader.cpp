/*
 * Decodes little-endian values and chunk headers and keeps reads inside the file. ReadChunk bounds
 * each chunk by its parent, and End() gives the position to pass to the next ReadChunk call.
 */
#include "outside/avifile/riff_reader.h"

#include <algorithm>

namespace avifile {

std::string FourCCText(uint32_t fourcc) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) text[i] = char(fourcc >> (8 * i));
  return text;
}

uint16_t ReadLE16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t ReadLE32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t ReadLE64(const uint8_t* p) { return uint64_t(ReadLE32(p)) | uint64_t(ReadLE32(p + 4)) << 32; }

int64_t RiffChunk::End() const {
  const int64_t start = IsList() ? data - 4 : data;
  const int64_t length = IsList() ? size + 4 : size;
  // Data at 100 with size 7 ends at 108. The pad byte may lead past the parent, where ReadChunk
  // then finds no header.
  return start + length + (length & 1);
}

bool RiffReader::ReadChunk(int64_t position, int64_t end, RiffChunk* chunk) const {
  if (end > fileSize_) end = fileSize_;
  if (position < 0 || position + 8 > end) return false;
  uint8_t header[12];
  if (!ReadExact(position, header, 8)) return false;
  chunk->id = ReadLE32(header);
  chunk->header = position;
  int64_t size = ReadLE32(header + 4);
  chunk->listType = 0;
  chunk->data = position + 8;
  if (chunk->IsList()) {
    if (position + 12 > end || size < 4 || !ReadExact(position + 8, header + 8, 4)) return false;
    chunk->listType = ReadLE32(header + 8);
    chunk->data = position + 12;
    size -= 4;
  }
  // Must come before size is cut: a stored 500 with 300 bytes left gives cut = true and size 300.
  chunk->cut = size > end - chunk->data;
  chunk->size = std::min<int64_t>(size, end - chunk->data);
  return true;
}

bool RiffReader::ReadExact(int64_t position, void* data, size_t size) const {
  // Subtracting from the file size avoids overflow in position + size.
  if (position < 0 || position > fileSize_ || int64_t(size) > fileSize_ - position) return false;
  size_t read = 0;
  return SUCCEEDED(source_.ReadAt(position, data, size, &read)) && read == size;
}

}  // namespace avifile
