/*
 * Converts a YV12 or UYVY picture to RGB32, in colour or with one plane as grey, and can sort the
 * rows of a finished picture into two fields. ConvertPicture checks its arguments, describes the
 * source as Planes and picks a writer by mode. Colour goes to the fast kernels first and falls
 * back to a pixel loop when they refuse. Grey modes share one loop that is handed the plane's
 * sampler.
 */
#include "mainprog/backend/render/colour_modes.h"

#include <cstring>
#include <vector>

#include "yuv2rgb/conversion_core.h"
#include "yuv2rgb/yuv2rgb.h"

namespace {

// Where the samples of pixel (x, y) lie in the frame buffer.
struct Planes {
  const uint8_t* base;
  int width, height, cw, ch;
  PictureFormat format;

  uint8_t Y(int x, int y) const {
    // Widened to 64 bits before multiplying, so a large picture cannot overflow int.
    if (format == PictureFormat::kYv12) return base[int64_t(y) * width + x];
    return base[Group(x, y) + 1 + 2 * (x & 1)];
  }
  // YV12 stores the V plane before the U plane; UYVY groups are U Y V Y.
  uint8_t V(int x, int y) const {
    // Chroma rows and columns serve two pixels each. For 4 x 4 pixels with cw and ch of 2, pixel
    // (3, 2) has its V at 16 + 2 + 1 = 19 and its U four bytes later, at 23.
    if (format == PictureFormat::kYv12) return base[int64_t(width) * height + int64_t(y / 2) * cw + x / 2];
    return base[Group(x, y) + 2];
  }
  uint8_t U(int x, int y) const {
    if (format == PictureFormat::kYv12)
      return base[int64_t(width) * height + int64_t(cw) * ch + int64_t(y / 2) * cw + x / 2];
    return base[Group(x, y)];
  }
  // Byte offset of the four-byte group that holds pixel x and its pair. In row 0, x = 5 lies in
  // the group at 8, so its luma is at 8 + 1 + 2 = 11.
  int64_t Group(int x, int y) const { return (int64_t(y) * cw + x / 2) * 4; }
};

template <class Sample>
void WriteGrey(const Planes& p, uint8_t* bits, ptrdiff_t pitch, Sample sample) {
  for (int y = 0; y < p.height; ++y) {
    uint8_t* row = bits + y * pitch;
    for (int x = 0; x < p.width; ++x) {
      const uint8_t g = sample(x, y);
      row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = g;
    }
  }
}

// Full colour for sizes outside the kernels' limits.
void WriteColourPlain(const Planes& p, uint8_t* bits, ptrdiff_t pitch) {
  for (int y = 0; y < p.height; ++y) {
    uint8_t* row = bits + y * pitch;
    for (int x = 0; x < p.width; ++x) {
      const yuv2rgb::Rgb c = yuv2rgb::ConvertPixel(p.Y(x, y), p.U(x, y), p.V(x, y));
      row[4 * x] = c.b;
      row[4 * x + 1] = c.g;
      row[4 * x + 2] = c.r;
      row[4 * x + 3] = 0;
    }
  }
}

bool WriteColourKernel(const Planes& p, uint8_t* bits, ptrdiff_t pitch) {
  using yuv2rgb::Status;
  if (p.format == PictureFormat::kYv12) {
    // The chroma planes follow the luma without gaps, V first, as in Planes::V and Planes::U.
    const uint8_t* v = p.base + int64_t(p.width) * p.height;
    const uint8_t* u = v + int64_t(p.cw) * p.ch;
    return yuv2rgb::checked::Yv12ToRgb32(p.base, bits, v, u, p.width, p.height, pitch, p.width, 0) == Status::kOk;
  }
  // This call takes the bytes left over after each row instead of the pitch: 100 pixels with a
  // pitch of 416 give 16.
  return yuv2rgb::checked::UyvyToRgb32(p.base, bits, nullptr, nullptr, p.width, p.height,
                                       pitch - 4 * ptrdiff_t(p.width), 0) == Status::kOk;
}

}  // namespace

HRESULT CheckConversion(const CQuorvelVideoSample& sample, int32_t mode, const uint8_t* bits) {
  const PictureFormat format = sample.Format();
  if (format != PictureFormat::kYv12 && format != PictureFormat::kUyvy) return E_NOTIMPL;
  if (!bits || !sample.Bits()) return E_POINTER;
  return mode >= int32_t(ColourMode::kYuv) && mode <= int32_t(ColourMode::kV) ? S_OK : E_FAIL;
}

HRESULT ConvertPicture(const CQuorvelVideoSample& sample, int32_t mode, uint8_t* bits, ptrdiff_t pitch) {
  const HRESULT checked = CheckConversion(sample, mode, bits);
  if (FAILED(checked)) return checked;
  const PictureFormat format = sample.Format();
  const Planes p{sample.Bits(), sample.Width(), sample.Height(), CQuorvelVideoSample::ChromaWidth(sample.Width()),
                 CQuorvelVideoSample::ChromaHeight(sample.Height()), format};
  switch (static_cast<ColourMode>(mode)) {
    case ColourMode::kYuv:
      // The fallback writes every pixel again, so it does not depend on anything the kernel left
      // in the buffer.
      if (!WriteColourKernel(p, bits, pitch)) WriteColourPlain(p, bits, pitch);
      return S_OK;
    case ColourMode::kY:
      WriteGrey(p, bits, pitch, [&](int x, int y) { return p.Y(x, y); });
      return S_OK;
    case ColourMode::kU:
      WriteGrey(p, bits, pitch, [&](int x, int y) { return p.U(x, y); });
      return S_OK;
    case ColourMode::kV:
      WriteGrey(p, bits, pitch, [&](int x, int y) { return p.V(x, y); });
      return S_OK;
  }
  return E_FAIL;
}

void SeparateFields(uint8_t* bits, ptrdiff_t pitch, int height) {
  if (!bits || height < 2) return;
  // Rows are read from a copy because a move in place would overwrite rows still to be read.
  std::vector<uint8_t> copy(bits, bits + pitch * height);
  // With an odd height the upper half gets the extra row: for 5 rows upper is 3, and rows 0 to 4
  // go to 0, 3, 1, 4 and 2.
  const int upper = (height + 1) / 2;
  for (int r = 0; r < height; ++r) {
    const int to = r % 2 == 0 ? r / 2 : upper + r / 2;
    std::memcpy(bits + ptrdiff_t(to) * pitch, copy.data() + ptrdiff_t(r) * pitch, size_t(pitch));
  }
}
