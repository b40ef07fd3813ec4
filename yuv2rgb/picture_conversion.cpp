/*
 * Steps through a picture and hands its rows to the kernels that convert the pixels. Packed input
 * goes one row at a time, planar input two rows at a time where they share chroma. The conversion
 * functions test none of their arguments, so CheckPacked or CheckPlanar must have returned kOk for
 * the same values first. Packed calls describe a row's end by the padding after it, planar calls
 * by the full distance between rows.
 */
#include "yuv2rgb/picture_conversion.h"

#include <cstdint>
#include <limits>

namespace yuv2rgb {

void ConvertPacked(const RowKernels& k, Packed in, Output out, const uint8_t* src, uint8_t* dst, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  const PackedRow row = k.Packed(in, out);
  // Eight YUY2 pixels take 16 bytes, so a padding of 4 gives a step of 20.
  const ptrdiff_t srcStep = static_cast<ptrdiff_t>(PackedRowBytes(in, width)) + srcPad;
  const ptrdiff_t dstStep = ptrdiff_t{width} * BytesPerPixel(out) + dstPad;
  for (int r = 0; r < height; ++r, src += srcStep, dst += dstStep) row(src, dst, width);
}

namespace {

int ChromaRowOf(Planar in, int row, int chromaRows) {
  if (in == Planar::kYv12Interlaced) {
    // Each four luma rows hold two of either field: rows 0 and 2 use chroma row 0, rows 1 and 3
    // use row 1, rows 4 and 6 use row 2. At height 6 there are 3 chroma rows, so row 5 asks for
    // row 3 and falls back to row 1.
    const int c = 2 * (row / 4) + row % 2;
    return c < chromaRows ? c : c - 2;  // the row above in the same field
  }
  // At height 5 a YV12 picture has 2 chroma rows, so luma row 4 asks for row 2 and reuses row 1.
  const int c = row / ChromaRowsDivisor(in);
  return c < chromaRows ? c : c - 1;
}

}  // namespace

void ConvertPlanar(const RowKernels& k, Planar in, Output out, const uint8_t* luma, uint8_t* dst, const uint8_t* u,
                   const uint8_t* v, int width, int height, ptrdiff_t dstPitch, ptrdiff_t lumaStride, bool flip) {
  const PlanarRows rows = k.Planar(in, out);
  const ptrdiff_t chromaStride = lumaStride / ChromaRowsDivisor(in);
  const int chromaRows = height / ChromaRowsDivisor(in);
  // When flipped, `dst` must point at the row that lies last in memory, since later rows go below
  // it: with a pitch of 32, row 3 is written at dst - 96.
  const ptrdiff_t pitch = flip ? -dstPitch : dstPitch;
  // Converts rows a and b (b may equal a), which share the chroma row of a.
  auto convert = [&](int a, int b) {
    const ptrdiff_t c = ChromaRowOf(in, a, chromaRows) * chromaStride;
    rows(luma + a * lumaStride, luma + b * lumaStride, u + c, v + c, dst + a * pitch, dst + b * pitch, width);
  };
  if (in == Planar::kYv12Interlaced) {
    int first = 0;
    for (; first + 4 <= height; first += 4) {
      convert(first, first + 2);
      convert(first + 1, first + 3);
    }
    // The one to three rows left over are converted singly, because their partner two rows down
    // may not exist. The kernel gets the same row twice and must allow that.
    for (int r = first; r < height; ++r) convert(r, r);
    return;
  }
  // Rows 2j and 2j + 1 always share a chroma row here.
  for (int r = 0; r < height; r += 2) convert(r, r + 1 < height ? r + 1 : r);
}

namespace {

bool EvenAndNotNegative(ptrdiff_t pad) { return pad >= 0 && pad % 2 == 0; }

// The last row must be addressable from the first without overflow.
bool RowStepFits(ptrdiff_t step, int height) {
  // The last row lies height - 1 steps from the first. Testing for a single row first also avoids
  // dividing by zero.
  return height <= 1 || step <= std::numeric_limits<ptrdiff_t>::max() / (height - 1);
}

}  // namespace

Status CheckPacked(Packed in, Output out, const uint8_t* src, const uint8_t* dst, int width, int height,
                   ptrdiff_t dstPad, ptrdiff_t srcPad) {
  if (!src || !dst) return Status::kNullPointer;
  if (width < 8 || width % GroupPixels(in) != 0) return Status::kBadWidth;
  if (height < 1) return Status::kBadHeight;
  if (!EvenAndNotNegative(dstPad) || !EvenAndNotNegative(srcPad)) return Status::kBadPitch;
  const int64_t dstRow = int64_t{width} * BytesPerPixel(out), srcRow = PackedRowBytes(in, width);
  // Written as a subtraction so that the test cannot overflow itself; the sums on the next line
  // rely on it.
  if (dstPad > std::numeric_limits<ptrdiff_t>::max() - dstRow || srcPad > std::numeric_limits<ptrdiff_t>::max() - srcRow)
    return Status::kBadPitch;
  if (!RowStepFits(dstRow + dstPad, height) || !RowStepFits(srcRow + srcPad, height)) return Status::kBadPitch;
  return Status::kOk;
}

Status CheckPlanar(Planar in, Output out, const uint8_t* luma, const uint8_t* dst, const uint8_t* u,
                   const uint8_t* v, int width, int height, ptrdiff_t dstPitch, ptrdiff_t lumaStride) {
  if (!luma || !dst || !u || !v) return Status::kNullPointer;
  if (width < 8 || width % GroupPixels(in) != 0) return Status::kBadWidth;
  if (height < MinimumHeight(in)) return Status::kBadHeight;
  const int64_t dstRow = int64_t{width} * BytesPerPixel(out);
  // The chroma stride is the luma stride divided down, so it must divide exactly.
  if (lumaStride < width || lumaStride % ChromaRowsDivisor(in) != 0) return Status::kBadPitch;
  // The pitch is given as positive even for a flipped picture, as ConvertPlanar does the negating.
  if (dstPitch < dstRow || !EvenAndNotNegative(dstPitch - dstRow)) return Status::kBadPitch;
  if (!RowStepFits(dstPitch, height) || !RowStepFits(lumaStride, height)) return Status::kBadPitch;
  return Status::kOk;
}

}  // namespace yuv2rgb
