/*
 * Converts a whole 4:2:0 picture to planar YUV, packed YUV or RGB in one call, and picks the
 * routine for an output type. The planar copies move rows with memcpy; the other transforms build
 * a Picture and fetch one luma and two chroma samples per pixel. Packers and undithered RGB share
 * one pixel walk, while dithered RGB goes by 2 × 2 blocks because its error state runs from block
 * to block. The sign of the height ends up as a flip flag: YUV output flips on a negative height,
 * RGB on a positive one.
 */
#include "mpeg4dec/colorconv/picture_transforms.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "mpeg4dec/colorconv/color_convert_job.h"
#include "mpeg4dec/colorconv/kernels/yuv_to_rgb_pixel.h"
#include "mpeg4dec/colorconv/yuv_to_rgb_tables.h"

namespace {

// The source picture; pixels past an odd edge share the last chroma
// column or row.
struct Picture {
  const uint8_t *y, *u, *v;
  ptrdiff_t lumaStride, chromaStride;
  int width, rows;

  uint8_t Y(int x, int row) const { return y[row * lumaStride + x]; }
  // The clamp keeps an odd edge inside the chroma plane: at width 5 there are two chroma columns,
  // so x = 4 gives min(2, 1) = 1. It needs Convertible() to hold, since a width or height below 2
  // would give index -1.
  ptrdiff_t Chroma(int x, int row) const {
    return std::min(row >> 1, (rows >> 1) - 1) * chromaStride + std::min(x >> 1, (width >> 1) - 1);
  }
  uint8_t U(int x, int row) const { return u[Chroma(x, row)]; }
  uint8_t V(int x, int row) const { return v[Chroma(x, row)]; }
  // Has a chroma sample to convert with.
  bool Convertible() const { return width >= 2 && rows >= 2; }
};

// A negative width becomes 0, which makes the picture unconvertible. The sign of the height is
// lost here, so callers take the flip from their own h.
Picture MakePicture(const uint8_t* y, const uint8_t* u, const uint8_t* v, ptrdiff_t ls, ptrdiff_t cs, int32_t w,
                    int32_t h) {
  return {y, u, v, ls, cs, std::max(w, 0), std::abs(h)};
}

// Output row of picture row `row` when the picture is written turned around.
int OutputRow(int row, int rows, bool flipped) { return flipped ? rows - 1 - row : row; }

// Calls put(destination, x, row) for every pixel.
template <typename Put>
void ForEachPixel(const Picture& pic, uint8_t* dst, int bytesPerPixel, bool flipped, Put put) {
  // Without this return the chroma lookup would go to index -1.
  if (!pic.Convertible()) return;
  // Output rows carry no padding, so the row length is also the destination stride.
  const ptrdiff_t rowBytes = ptrdiff_t{pic.width} * bytesPerPixel;
  for (int row = 0; row < pic.rows; ++row) {
    uint8_t* d = dst + OutputRow(row, pic.rows, flipped) * rowBytes;
    for (int x = 0; x < pic.width; ++x) put(d + x * bytesPerPixel, x, row);
  }
}

// ---- planar copies

void CopyPlane(uint8_t* dst, const uint8_t* src, ptrdiff_t stride, int length, int rows, bool flipped) {
  // The length serves as both the byte count and the destination stride, while the source advances
  // by its own stride.
  for (int row = 0; row < rows; ++row)
    std::memcpy(dst + ptrdiff_t{OutputRow(row, rows, flipped)} * length, src + row * stride, static_cast<size_t>(length));
}

void PlanarCopy(uint8_t* dst, const uint8_t* y, const uint8_t* first, const uint8_t* second, ptrdiff_t ls,
                ptrdiff_t cs, int32_t width, int32_t height) {
  const int w = std::max(width, 0), rows = std::abs(height), flipped = height < 0;
  CopyPlane(dst, y, ls, w, rows, flipped);
  // Chroma follows the luma directly: a 6 × 4 picture has 24 luma bytes, the first chroma plane at
  // 24 and the second at 24 + 3 * 2 = 30.
  uint8_t* chroma = dst + ptrdiff_t{w} * rows;
  const ptrdiff_t planeBytes = ptrdiff_t{w / 2} * (rows / 2);
  CopyPlane(chroma, first, cs, w / 2, rows / 2, flipped);
  CopyPlane(chroma + planeBytes, second, cs, w / 2, rows / 2, flipped);
}

// ---- packed 4:2:2

template <TransformType T>
void Pack(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v, ptrdiff_t ls, ptrdiff_t cs, int32_t w,
          int32_t h) {
  const Picture pic = MakePicture(y, u, v, ls, cs, w, h);
  ForEachPixel(pic, dst, 2, h < 0, [&](uint8_t* d, int x, int row) {
    const uint8_t luma = pic.Y(x, row), first = pic.U(x, row), second = pic.V(x, row);
    const bool odd = x & 1;
    // Both pixels of a pair see the same chroma column, and each stores one half of it: Yuy2 gives
    // Y0 U Y1 V, and the last branch U Y0 V Y1. With an odd width the last pixel stores only the
    // half an even x selects.
    if constexpr (T == TransformType::Yuy2) d[0] = luma, d[1] = odd ? second : first;
    else if constexpr (T == TransformType::Yuyv) d[0] = luma, d[1] = odd ? first : second;
    else d[0] = odd ? second : first, d[1] = luma;
  });
}

// ---- RGB through the lookup tables

struct TableTerms {
  int blue, green, red;  // before clipping
};

// The tables hold values scaled by 256, so the sums are formed first and shifted once. Results can
// fall outside 0 to 255; the dither adds to them in that state, and clipping comes last.
TableTerms TermsOf(const YuvToRgbTables& t, uint8_t Y, uint8_t U, uint8_t V) {
  const int32_t l = t.luma[Y];
  return {(l + t.blueFromU[U]) >> 8, (l - (t.greenFromV[V] + t.greenFromU[U])) >> 8, (l + t.redFromV[V]) >> 8};
}

template <int BytesPerPixel>
void ToRgbTable(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v, ptrdiff_t ls, ptrdiff_t cs,
                int32_t w, int32_t h) {
  const YuvToRgbTables& t = BuildYuvToRgbTables();
  const Picture pic = MakePicture(y, u, v, ls, cs, w, h);
  // The flip condition is the reverse of the packers': a positive height puts picture row 0 in the
  // last output row.
  ForEachPixel(pic, dst, BytesPerPixel, h > 0, [&](uint8_t* d, int x, int row) {
    const TableTerms c = TermsOf(t, pic.Y(x, row), pic.U(x, row), pic.V(x, row));
    d[0] = static_cast<uint8_t>(t.Clip(c.blue));
    d[1] = static_cast<uint8_t>(t.Clip(c.green));
    d[2] = static_cast<uint8_t>(t.Clip(c.red));
    if constexpr (BytesPerPixel == 4) d[3] = 0;
  });
}

// Error carried into each channel of a 2 × 2 block (pixels p, q on the
// upper row, r, s on the lower) from the block before, across rows too.
class DitherChannel {
 public:
  explicit DitherChannel(int mask) : mask_(mask) {}

  // Changes the four values in place, each step using the one before, so the order of lines
  // matters. With mask 7, no history and all values 100: q gains 50 & 7 = 2, r gains 76 & 7 = 4, s
  // gains 90 & 7 = 2, and previous_ becomes 96. The next block starts from that.
  void Block(int& p, int& q, int& r, int& s) {
    p += carry_;
    const int pHalf = (p + previous_) >> 1;
    q += pHalf & mask_;
    const int h = (q + pHalf) >> 1;
    r += h & mask_;
    const int rHalf = (r + h) >> 1;
    s += rHalf & mask_;
    previous_ = (s + rHalf) >> 1;
    carry_ = (previous_ >> 2) & 7;
  }

 private:
  int mask_;
  int carry_ = 0, previous_ = 0;
};

template <bool Is565>
void ToRgb16Dither(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v, ptrdiff_t ls, ptrdiff_t cs,
                   int32_t w, int32_t h) {
  const YuvToRgbTables& t = BuildYuvToRgbTables();
  const Picture pic = MakePicture(y, u, v, ls, cs, w, h);
  if (!pic.Convertible()) return;
  // The masks match the low bits each channel loses below: three for a 5-bit channel, two for
  // 6-bit green. The objects live for the whole picture, so blocks must be visited in this order
  // to give the same pattern.
  DitherChannel blue(7), green(Is565 ? 3 : 7), red(7);
  const ptrdiff_t rowBytes = ptrdiff_t{pic.width} * 2;
  for (int top = 0; top < pic.rows; top += 2) {
    for (int left = 0; left < pic.width; left += 2) {
      // p, q, r, s; a block over an odd edge repeats the edge pixels for
      // the arithmetic and stores only the pixels that exist.
      int xs[4], rows[4], b[4], g[4], r[4];
      // Bit 0 of i picks the column and bit 1 the row. All four pixels are converted before
      // dithering, because each channel's block is processed as a unit.
      for (int i = 0; i < 4; ++i) {
        xs[i] = std::min(left + (i & 1), pic.width - 1);
        rows[i] = std::min(top + (i >> 1), pic.rows - 1);
        const TableTerms c = TermsOf(t, pic.Y(xs[i], rows[i]), pic.U(xs[i], rows[i]), pic.V(xs[i], rows[i]));
        b[i] = c.blue, g[i] = c.green, r[i] = c.red;
      }
      blue.Block(b[0], b[1], b[2], b[3]);
      green.Block(g[0], g[1], g[2], g[3]);
      red.Block(r[0], r[1], r[2], r[3]);
      for (int i = 0; i < 4; ++i) {
        const int x = left + (i & 1), row = top + (i >> 1);
        // Positions repeated for an odd edge have already fed the error state; storing them would
        // write outside the output row or picture.
        if (x >= pic.width || row >= pic.rows) continue;
        const int R = t.Clip(r[i]) >> 3, B = t.Clip(b[i]) >> 3;
        const int word = Is565 ? R << 11 | (t.Clip(g[i]) >> 2) << 5 | B : R << 10 | (t.Clip(g[i]) >> 3) << 5 | B;
        StoreWord(dst + OutputRow(row, pic.rows, h > 0) * rowBytes + x * 2, static_cast<uint16_t>(word));
      }
    }
  }
}

// ---- RGB in 16-bit saturating arithmetic, coefficients in 1/64

int16_t Saturate16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

struct Sums16 {
  int16_t blue, green, red;
};

// Only blue can leave the 16-bit range: 74 * 239 + 129 * 127 = 34069 is held at 32767. Plain
// narrowing would wrap it negative and turn full blue into 0. With the floor, luma below 16 counts
// as 0; without it, Y = 10 contributes 74 * -6 = -444.
Sums16 SumsOf(uint8_t Y, uint8_t U, uint8_t V, bool lumaFloorAtZero) {
  const int luma = lumaFloorAtZero ? std::max(Y - 16, 0) : Y - 16;
  const int y = 74 * luma, u = U - 128, v = V - 128;
  return {Saturate16(y + 129 * u), Saturate16(y - Saturate16(25 * u + 52 * v)), Saturate16(y + 102 * v)};
}

// The shift removes the 6 fraction bits and any bits the channel cannot hold: 6 for 8 bits, 8 for
// 6 bits, 9 for 5 bits. White at Y = 235 with neutral chroma sums to 16206, giving 253, 63 and 31.
int Scale(int16_t sum, int shift, int max) { return std::clamp(sum >> shift, 0, max); }

template <int BytesPerPixel>
void ToRgbArithmetic(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v, ptrdiff_t ls, ptrdiff_t cs,
                     int32_t w, int32_t h) {
  const Picture pic = MakePicture(y, u, v, ls, cs, w, h);
  ForEachPixel(pic, dst, BytesPerPixel, h > 0, [&](uint8_t* d, int x, int row) {
    const Sums16 s = SumsOf(pic.Y(x, row), pic.U(x, row), pic.V(x, row), false);
    d[0] = static_cast<uint8_t>(Scale(s.blue, 6, 255));
    d[1] = static_cast<uint8_t>(Scale(s.green, 6, 255));
    d[2] = static_cast<uint8_t>(Scale(s.red, 6, 255));
    if constexpr (BytesPerPixel == 4) d[3] = 0;
  });
}

// Channels are cut straight from the 16-bit sums, with no 8-bit step and no state between pixels,
// so pixel order does not matter here.
template <bool Is565>
void ToRgb16Arithmetic(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v, ptrdiff_t ls,
                       ptrdiff_t cs, int32_t w, int32_t h) {
  const Picture pic = MakePicture(y, u, v, ls, cs, w, h);
  ForEachPixel(pic, dst, 2, h > 0, [&](uint8_t* d, int x, int row) {
    const Sums16 s = SumsOf(pic.Y(x, row), pic.U(x, row), pic.V(x, row), true);
    const int R = Scale(s.red, 9, 31), B = Scale(s.blue, 9, 31);
    const int word = Is565 ? R << 11 | Scale(s.green, 8, 63) << 5 | B : R << 10 | Scale(s.green, 9, 31) << 5 | B;
    StoreWord(d, static_cast<uint16_t>(word));
  });
}

}  // namespace

void PlanarYuvCopy(uint8_t* d, const uint8_t* y, const uint8_t* u, const uint8_t* v, ptrdiff_t ls, ptrdiff_t cs,
                   int32_t w, int32_t h) {
  PlanarCopy(d, y, u, v, ls, cs, w, h);
}
// Passing v before u is the whole difference from PlanarYuvCopy: the V plane lands first after the
// luma.
void PlanarYvuCopy(uint8_t* d, const uint8_t* y, const uint8_t* u, const uint8_t* v, ptrdiff_t ls, ptrdiff_t cs,
                   int32_t w, int32_t h) {
  PlanarCopy(d, y, v, u, ls, cs, w, h);
}

// Each use defines a function with the PictureTransform signature, so its address fits the
// selection table.
#define VELORAN_TRANSFORM(name, impl)                                                                             \
  void name(uint8_t* d, const uint8_t* y, const uint8_t* u, const uint8_t* v, ptrdiff_t ls, ptrdiff_t cs, int32_t w, \
            int32_t h) {                                                                                            \
    impl(d, y, u, v, ls, cs, w, h);                                                                                 \
  }
// Writing every pixel leaves the MMX packers nothing to do differently.
VELORAN_TRANSFORM(PackYuy2, Pack<TransformType::Yuy2>)
VELORAN_TRANSFORM(PackYvyu, Pack<TransformType::Yuyv>)
VELORAN_TRANSFORM(PackUyvy, Pack<TransformType::Uyvy>)
VELORAN_TRANSFORM(PackYuy2Mmx, Pack<TransformType::Yuy2>)
VELORAN_TRANSFORM(PackYvyuMmx, Pack<TransformType::Yuyv>)
VELORAN_TRANSFORM(PackUyvyMmx, Pack<TransformType::Uyvy>)
VELORAN_TRANSFORM(ToRgb32, ToRgbTable<4>)
VELORAN_TRANSFORM(ToRgb24, ToRgbTable<3>)
VELORAN_TRANSFORM(ToRgb555Dither, ToRgb16Dither<false>)
VELORAN_TRANSFORM(ToRgb565Dither, ToRgb16Dither<true>)
VELORAN_TRANSFORM(ToRgb32Mmx, ToRgbArithmetic<4>)
VELORAN_TRANSFORM(ToRgb24Mmx, ToRgbArithmetic<3>)
VELORAN_TRANSFORM(ToRgb555Mmx, ToRgb16Arithmetic<false>)
VELORAN_TRANSFORM(ToRgb565Mmx, ToRgb16Arithmetic<true>)
#undef VELORAN_TRANSFORM

TransformType TransformTypeOfFourCc(uint32_t fourcc) {
  // The code for YV12 has no case of its own and reaches the default together with unknown codes.
  switch (fourcc) {
    case FourCc('I', '4', '2', '0'): return TransformType::I420;
    case FourCc('Y', 'U', 'Y', '2'): return TransformType::Yuy2;
    case FourCc('Y', 'U', 'Y', 'V'): return TransformType::Yuyv;
    case FourCc('U', 'Y', 'V', 'Y'): return TransformType::Uyvy;
    case FourCc('B', 'G', 'R', '4'): return TransformType::Bgr32;
    case FourCc('B', 'G', 'R', '3'): return TransformType::Bgr24;
    case FourCc('R', '5', '5', '5'): return TransformType::Rgb555;
    case FourCc('R', '5', '6', '5'): return TransformType::Rgb565;
    default: return TransformType::Yv12;
  }
}

PictureTransform SelectPictureTransform(int32_t type, bool mmx, PictureTransform current) {
  // The row index is the numeric TransformType and the column is the mmx flag, so the rows must
  // stay in enum order. A new type needs another row and a higher bound in the check below.
  static constexpr PictureTransform kTransforms[9][2] = {
      {PlanarYuvCopy, PlanarYuvCopy}, {PlanarYvuCopy, PlanarYvuCopy}, {PackYuy2, PackYuy2Mmx},
      {PackYvyu, PackYvyuMmx},        {PackUyvy, PackUyvyMmx},        {ToRgb32, ToRgb32Mmx},
      {ToRgb24, ToRgb24Mmx},          {ToRgb555Dither, ToRgb555Mmx},  {ToRgb565Dither, ToRgb565Mmx},
  };
  // Negative codes keep the current transform too, which also stops them from indexing before the
  // table.
  if (type < 0 || type > 8) return current;
  return kTransforms[type][mmx ? 1 : 0];
}
