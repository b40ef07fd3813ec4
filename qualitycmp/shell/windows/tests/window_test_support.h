#pragma once
// Driving the picture windows in tests: a prompter that records its
// messages, waiting on the event loop, and reading a grabbed window.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/prompter.h"

namespace windows_test {

class RecordingPrompter final : public Prompter {
 public:
  QString AskOpenFile(QWidget*, const QString&) override { return {}; }
  QString AskSaveFile(QWidget*, const QString&, const QString&, const QString&, const QString&) override {
    return {};
  }
  void Message(QWidget*, const QString& text, const QString& caption, MessageIcon) override {
    messages.emplace_back(text, caption);
  }
  std::vector<std::pair<QString, QString>> messages;
};

// Processes events until `done` holds or `ms` pass; the last answer.
inline bool Spin(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// What the window shows, as RGB32.
inline QImage Grabbed(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The pixel (x, y) of an RGB32 buffer with rows 4·width bytes apart, as
// a QImage pixel value without its unused byte.
inline QRgb BufferPixel(const std::vector<uint8_t>& rgb, int width, int x, int y) {
  const uint8_t* p = rgb.data() + (size_t(y) * width + x) * 4;
  return qRgb(p[2], p[1], p[0]);
}

// The first pixel where the grabbed picture and the buffer differ, as
// "x,y: shown vs expected", or empty when they are equal.
inline std::string FirstDifference(const QImage& shown, const std::vector<uint8_t>& rgb, int width, int height) {
  if (shown.width() != width || shown.height() != height)
    return "size " + std::to_string(shown.width()) + "x" + std::to_string(shown.height());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const QRgb a = shown.pixel(x, y) & 0xFFFFFF, b = BufferPixel(rgb, width, x, y) & 0xFFFFFF;
      if (a != b) return std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(a) + " vs " +
                         std::to_string(b);
    }
  return {};
}

// A w × h YV12 picture whose three planes all vary, so that a plane mixed
// up with another shows; luma block (bx, by) of 16 × 16 raised by `raise`.
inline std::vector<uint8_t> Yv12Picture(int w, int h, int bx = -1, int by = -1, int raise = 0) {
  std::vector<uint8_t> p(size_t(w) * h * 3 / 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int v = 60 + (x * 3 + y * 2) % 100;
      if (x / 16 == bx && y / 16 == by) v += raise;
      p[size_t(y) * w + x] = uint8_t(v);
    }
  const size_t chroma = size_t(w / 2) * (h / 2);
  for (size_t i = 0; i < chroma; ++i) {
    p[size_t(w) * h + i] = uint8_t(90 + i % 70);            // V, stored first
    p[size_t(w) * h + chroma + i] = uint8_t(170 - i % 50);  // U
  }
  return p;
}

// `count` copies of a picture in a raw file.
inline void WriteFile(const std::string& path, const std::vector<uint8_t>& picture, int count) {
  std::ofstream out(path, std::ios::binary);
  for (int n = 0; n < count; ++n) out.write(reinterpret_cast<const char*>(picture.data()), std::streamsize(picture.size()));
}

}  // namespace windows_test
