#pragma once
// One raw picture file, opened with its header or with a geometry the user
// gives, and read frame by frame into planar memory pictures.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "metrics/common/quality_metric.h"
#include "rawplayer/model/picture_format.h"

// Asked for the geometry of a file without a header (the parameter dialog).
using RawGeometryProvider = std::function<PictureGeometry()>;

class PictureFile {
 public:
  PictureFile() = default;
  ~PictureFile();
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  // Opens path, asking rawGeometry when it has no header. On failure returns
  // false, leaves the file closed and puts the text to show in *message
  // (empty when nothing is to be shown).
  bool Open(const std::string& path, const RawGeometryProvider& rawGeometry, std::string* message);
  void Close();

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  const PictureGeometry& Geometry() const { return geometry_; }
  const PlaneLayout& Layout() const { return layout_; }
  int64_t HeaderBytes() const { return headerBytes_; }
  int64_t FrameSize() const { return frameSize_; }
  // Index of the last whole frame. A file opens only with one at least.
  int LastFrameIndex() const { return lastFrame_; }
  // Bytes after the last whole frame (a cut file): not shown.
  int64_t TrailingBytes() const { return trailingBytes_; }

  // Reads frame n into a memory picture of FrameSize() bytes. Bytes the
  // file does not hold read as 0. Returns false when the file holds none of
  // the frame (or no file is open).
  bool ReadFrame(int64_t n, uint8_t* picture) const;

 private:
  int64_t ReadStored(int64_t offset, uint8_t* to) const;

  int fd_ = -1;
  std::string path_;
  PictureGeometry geometry_{kNoPicture, 0, 0, 0};
  PlaneLayout layout_;
  int64_t headerBytes_ = 0;
  int64_t frameSize_ = 0;
  int64_t trailingBytes_ = 0;
  int lastFrame_ = 0;
  mutable std::vector<uint8_t> packed_;  // one stored UYVY frame
};

// The message shown when a file cannot be opened.
std::string CantOpenFileMessage(const std::string& path);
// The warning shown when an opened file ends in a cut picture; empty when
// it does not.
std::string TrailingBytesWarning(const PictureFile& file);
