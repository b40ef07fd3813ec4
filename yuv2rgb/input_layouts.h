#pragma once
// One input step per YUV layout: how the samples of one group of pixels
// (the smallest run that shares its chroma and starts on a whole unit of
// the layout) are read from the source.

#include <cstdint>

namespace yuv2rgb {

// The packed layouts, one row in one buffer.
enum class Packed { kYuy2, kUyvy, kYvyu, kY41p, kY211, kXyuv32, kCljr };
inline constexpr int kPackedCount = 7;

// The planar layouts: a luma plane and two chroma planes.
enum class Planar { kYv12, kYv12Interlaced, kYvu9 };
inline constexpr int kPlanarCount = 3;

struct GroupSamples {
  uint8_t y[8], u[8], v[8];
};

template <Packed>
struct InputStep;

// Y0 U Y1 V: two pixels in four bytes.
template <>
struct InputStep<Packed::kYuy2> {
  static constexpr int kPixels = 2, kBytes = 4;
  static void Get(const uint8_t* s, GroupSamples& g) {
    g.y[0] = s[0], g.y[1] = s[2], g.u[0] = g.u[1] = s[1], g.v[0] = g.v[1] = s[3];
  }
};

// U Y0 V Y1.
template <>
struct InputStep<Packed::kUyvy> {
  static constexpr int kPixels = 2, kBytes = 4;
  static void Get(const uint8_t* s, GroupSamples& g) {
    g.y[0] = s[1], g.y[1] = s[3], g.u[0] = g.u[1] = s[0], g.v[0] = g.v[1] = s[2];
  }
};

// Y0 V Y1 U.
template <>
struct InputStep<Packed::kYvyu> {
  static constexpr int kPixels = 2, kBytes = 4;
  static void Get(const uint8_t* s, GroupSamples& g) {
    g.y[0] = s[0], g.y[1] = s[2], g.v[0] = g.v[1] = s[1], g.u[0] = g.u[1] = s[3];
  }
};

// U0 Y0 V0 Y1 U4 Y2 V4 Y3 Y4 Y5 Y6 Y7: eight pixels in twelve bytes, each
// chroma pair shared by four pixels.
template <>
struct InputStep<Packed::kY41p> {
  static constexpr int kPixels = 8, kBytes = 12;
  static void Get(const uint8_t* s, GroupSamples& g) {
    static constexpr int kY[8] = {1, 3, 5, 7, 8, 9, 10, 11};
    for (int i = 0; i < 8; ++i) {
      g.y[i] = s[kY[i]];
      g.u[i] = s[i < 4 ? 0 : 4];
      g.v[i] = s[i < 4 ? 2 : 6];
    }
  }
};

// Y U Y V for four pixels: each luma sample serves two pixels.
template <>
struct InputStep<Packed::kY211> {
  static constexpr int kPixels = 4, kBytes = 4;
  static void Get(const uint8_t* s, GroupSamples& g) {
    for (int i = 0; i < 4; ++i) g.y[i] = s[i < 2 ? 0 : 2], g.u[i] = s[1], g.v[i] = s[3];
  }
};

// Packed 4:4:4: an ignored byte, Y, U, V per pixel.
template <>
struct InputStep<Packed::kXyuv32> {
  static constexpr int kPixels = 1, kBytes = 4;
  static void Get(const uint8_t* s, GroupSamples& g) { g.y[0] = s[1], g.u[0] = s[2], g.v[0] = s[3]; }
};

// One little-endian 32-bit word per four pixels: 6-bit V and U, then four
// 5-bit lumas, each widened by shifting left.
template <>
struct InputStep<Packed::kCljr> {
  static constexpr int kPixels = 4, kBytes = 4;
  static void Get(const uint8_t* s, GroupSamples& g) {
    const uint32_t w = uint32_t{s[0]} | uint32_t{s[1]} << 8 | uint32_t{s[2]} << 16 | uint32_t{s[3]} << 24;
    for (int i = 0; i < 4; ++i) {
      g.v[i] = static_cast<uint8_t>((w & 0x3F) << 2);
      g.u[i] = static_cast<uint8_t>(((w >> 6) & 0x3F) << 2);
      g.y[i] = static_cast<uint8_t>(((w >> (12 + 5 * i)) & 0x1F) << 3);
    }
  }
};

// Pixels per chroma sample across and luma rows per chroma row.
constexpr int ChromaColumns(Planar p) { return p == Planar::kYvu9 ? 4 : 2; }
constexpr int ChromaRowsDivisor(Planar p) { return p == Planar::kYvu9 ? 4 : 2; }

// The smallest width unit a layout keeps whole: a row that ends inside a
// group would split its chroma.
constexpr int GroupPixels(Packed p) {
  switch (p) {
    case Packed::kY41p: return 8;
    case Packed::kY211:
    case Packed::kCljr: return 4;
    case Packed::kXyuv32: return 1;
    default: return 2;
  }
}
constexpr int GroupPixels(Planar p) { return ChromaColumns(p); }

// Source bytes of one row of `width` pixels (a whole number of groups).
constexpr int64_t PackedRowBytes(Packed p, int64_t width) {
  switch (p) {
    case Packed::kY41p: return width / 8 * 12;
    case Packed::kY211:
    case Packed::kCljr: return width;
    case Packed::kXyuv32: return width * 4;
    default: return width * 2;
  }
}

}  // namespace yuv2rgb
