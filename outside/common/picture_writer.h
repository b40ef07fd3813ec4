#pragma once
// Writes a decoded picture into an output sample: YV12 tightly packed
// (planes Y, V, U, stride = width) or UYVY. A 4:2:0 picture of the
// output's size is a plain plane copy; every other conversion goes through
// libswscale. The output size is the picture's rounded up to even: the
// last column and row are repeated into the extra one.

#include <cstddef>
#include <cstdint>

extern "C" {
struct AVFrame;
struct SwsContext;
}

namespace outside {

struct PictureLayout {
  int width = 0;   // even
  int height = 0;  // even
  bool uyvy = false;
};

// Bytes of one output picture; 0 for an unusable layout.
size_t PictureBytes(const PictureLayout& layout);

class PictureWriter {
 public:
  PictureWriter() = default;
  ~PictureWriter();
  PictureWriter(const PictureWriter&) = delete;
  PictureWriter& operator=(const PictureWriter&) = delete;

  // False when the picture cannot be converted or `size` is too small.
  bool Write(const AVFrame& picture, const PictureLayout& layout, uint8_t* out, size_t size);

 private:
  bool Convert(const AVFrame& picture, const PictureLayout& layout, int width, int height, uint8_t* out);
  SwsContext* scaler_ = nullptr;
};

}  // namespace outside
