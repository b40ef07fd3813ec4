#pragma once
// Reading RIFF chunk headers out of a file, bounded by the enclosing chunk:
// a header that does not fit, or a size reaching past its parent, ends the
// walk of that parent (the size is cut to what the parent holds, so a file
// cut in the middle of a chunk keeps what it has).

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/file/file.h"

namespace avifile {

// Where the bytes of an AVI file come from: a file opened by path, or a
// media graph's asynchronous reader.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to size bytes at offset into data; *read < size only at the end.
  virtual HRESULT ReadAt(int64_t offset, void* data, size_t size, size_t* read) const = 0;
};

class FileByteSource : public ByteSource {
 public:
  explicit FileByteSource(File file) : file_(std::move(file)) {}
  HRESULT ReadAt(int64_t offset, void* data, size_t size, size_t* read) const override {
    return file_.ReadAt(offset, data, size, read);
  }

 private:
  File file_;
};

constexpr uint32_t MakeFourCC(const char (&code)[5]) {
  return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
         uint32_t(uint8_t(code[3])) << 24;
}
std::string FourCCText(uint32_t fourcc);

uint16_t ReadLE16(const uint8_t* p);
uint32_t ReadLE32(const uint8_t* p);
uint64_t ReadLE64(const uint8_t* p);

struct RiffChunk {
  uint32_t id = 0;
  uint32_t listType = 0;  // the form of 'RIFF' and 'LIST' chunks
  int64_t header = 0;     // file position of the chunk id
  int64_t data = 0;       // first byte after the header (after the form of a list)
  int64_t size = 0;       // bytes from data, cut to the parent
  bool cut = false;       // the stored size reached past the parent
  bool IsList() const { return id == MakeFourCC("RIFF") || id == MakeFourCC("LIST"); }
  // Where the next sibling starts (chunks are padded to even sizes).
  int64_t End() const;
};

class RiffReader {
 public:
  explicit RiffReader(const ByteSource& source, int64_t fileSize) : source_(source), fileSize_(fileSize) {}

  int64_t FileSize() const { return fileSize_; }
  // The chunk whose header starts at position, inside [.., end). False when
  // no whole header fits there.
  bool ReadChunk(int64_t position, int64_t end, RiffChunk* chunk) const;
  // Reads exactly size bytes at position; false at the end of the file.
  bool ReadExact(int64_t position, void* data, size_t size) const;

 private:
  const ByteSource& source_;
  int64_t fileSize_;
};

}  // namespace avifile
