#pragma once
// The window a comparison source shows its pictures in, made by whoever
// hosts the source (the dialog's picture windows, or a test).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class SourceSurface {
 public:
  virtual ~SourceSurface() = default;
  // One picture as RGB32, rows 4·width bytes apart.
  virtual void Present(const uint8_t* rgb, int width, int height) = 0;
  // Where the next width × height picture may be written in place as
  // RGB32 (rows *pitch bytes apart) before EndPicture shows it; null when
  // the surface takes pictures only through Present.
  virtual uint8_t* BeginPicture(int width, int height, ptrdiff_t* pitch) {
    (void)width;
    (void)height;
    (void)pitch;
    return nullptr;
  }
  virtual void EndPicture() {}
};

// Makes the window of a source: left edge x, title, picture size.
using SourceSurfaceFactory =
    std::function<std::unique_ptr<SourceSurface>(int x, const std::string& title, int width, int height)>;
