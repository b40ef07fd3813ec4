#pragma once
// A file of raw YUV pictures laid back to back, read one whole picture at a
// time with 64-bit positioned reads. Bytes after the last whole picture
// (a cut file) are counted, never delivered.

#include <cstdint>
#include <string>

#include "outside/rawsource/raw_source_config.h"
#include "platform/file/file.h"

namespace outside {

// Bytes of one picture of checked parameters.
int64_t RawPictureBytes(const RawSourceParameters& p);
// Start of picture `n` at `rate` pictures a second in 100 ns units, from the
// picture number (so stamps never drift); past the largest time, that time.
int64_t RawPictureTime(int64_t n, double rate);

struct RawFileLayout {
  int64_t pictureBytes = 0;
  int64_t pictures = 0;       // whole pictures
  int64_t trailingBytes = 0;  // after the last whole picture
};

class RawPictureFile {
 public:
  // A regular file only; the HRESULT of the failure otherwise.
  HRESULT Open(const std::string& path);
  void Close();
  bool IsOpen() const { return file_.IsOpen(); }
  const std::string& Path() const { return path_; }

  // The file's pictures of checked parameters, at its size now;
  // VFW_E_INVALID_FILE_FORMAT when it holds no whole picture.
  HRESULT Measure(const RawSourceParameters& p, RawFileLayout* layout) const;
  // Reads picture `n` into `out` (RawPictureBytes) as it is delivered:
  // "YV12 R" files have their chroma planes exchanged. A picture the file
  // no longer holds whole (cut meanwhile) is VFW_E_INVALID_FILE_FORMAT.
  HRESULT ReadPicture(const RawSourceParameters& p, int64_t n, uint8_t* out) const;

 private:
  HRESULT ReadExactly(int64_t offset, uint8_t* out, size_t size) const;
  File file_;
  std::string path_;
};

}  // namespace outside
