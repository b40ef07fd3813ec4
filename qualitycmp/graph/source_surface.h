#pragma once
// The window a comparison source shows its pictures in, made by whoever
// hosts the source (the dialog's picture windows, or a test).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class SourceSurface {
 public:
  virtual ~SourceSurface() = default;
  // One picture as RGB32, rows 4·width bytes apart.
  virtual void Present(const uint8_t* rgb, int width, int height) = 0;
};

// Makes the window of a source: left edge x, title, picture size.
using SourceSurfaceFactory =
    std::function<std::unique_ptr<SourceSurface>(int x, const std::string& title, int width, int height)>;
