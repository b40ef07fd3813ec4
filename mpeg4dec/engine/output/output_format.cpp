/*
 * Maps output type codes to pixel formats and works out how a decoded picture is laid into the
 * caller's buffer. SetType copies a table row into an OutputFormat, from which BytesNeeded and
 * BuildConvertJob derive sizes, plane addresses and strides. The plane arithmetic of those two has
 * to agree, since one gives the space that the other's addresses span.
 */
#include "mpeg4dec/engine/output/output_format.h"

#include <algorithm>

namespace mpeg4dec {

namespace {

// OutputTypeRowOf indexes by type code, so a row's position must equal its first field.
constexpr OutputTypeRow kOutputTypes[kOutputTypeCodes] = {
    {0, FourCc('I', '4', '2', '0'), 1, 12, ConverterOutputType::I420},
    {1, FourCc('Y', 'V', '1', '2'), 1, 12, ConverterOutputType::Yv12},
    {2, FourCc('Y', 'U', 'Y', '2'), 2, 16, ConverterOutputType::Yuy2},
    {3, FourCc('Y', 'U', 'Y', 'V'), 2, 16, kConverterTypeYuyv},
    {4, FourCc('U', 'Y', 'V', 'Y'), 2, 16, ConverterOutputType::Uyvy},
    {5, FourCc('B', 'G', 'R', '4'), 4, 32, ConverterOutputType::Rgb32},
    {6, FourCc('B', 'G', 'R', '3'), 3, 24, ConverterOutputType::Rgb24},
    {7, FourCc('R', '5', '5', '5'), 2, 16, ConverterOutputType::Rgb555},
    {8, FourCc('R', '5', '6', '5'), 2, 16, ConverterOutputType::Rgb565},
};

bool IsPlanarType(ConverterOutputType t) { return t == ConverterOutputType::Yv12 || t == ConverterOutputType::I420; }

}  // namespace

const OutputTypeRow* OutputTypeRowOf(int32_t typeCode) {
  return typeCode >= 0 && typeCode < kOutputTypeCodes ? &kOutputTypes[typeCode] : nullptr;
}

bool OutputFormat::SetType(int32_t code) {
  const OutputTypeRow* row = OutputTypeRowOf(code);
  if (!row) return false;
  typeCode = code;
  bytesPerPixel = std::max(row->bytesPerPixel, 1);
  converterType = row->converterType;
  refused = static_cast<int32_t>(converterType) >= kConverterOutputTypes;
  // Taken from the size at the time of the call, so SetType has to run again after width or height
  // changes. 720 x 480 at 12 bits gives 345600 pixels and 518400 bytes.
  pixelCount = int64_t{width} * height;
  sizeBytes = pixelCount * row->bitsPerPixel / 8;
  return true;
}

uint64_t OutputFormat::BytesNeeded() const {
  const uint64_t w = static_cast<uint64_t>(std::max(width, 0)), h = static_cast<uint64_t>(std::max(height, 0));
  // Chroma sides round down, as in BuildConvertJob: 5 x 5 needs 25 + 2 * 2 * 2 = 33 bytes.
  if (IsPlanarType(converterType)) return w * h + 2 * (w / 2) * (h / 2);
  return w * h * static_cast<uint64_t>(bytesPerPixel);
}

uint32_t DeinterlaceFlags(uint32_t mode, bool interlacedLayer) {
  if (mode == 1) return ConvertFlagVerticalFilter;
  if (mode == 2 || (mode == 4 && interlacedLayer)) return ConvertFlagFieldInterpolation;
  return 0;
}

bool BuildConvertJob(const OutputFormat& f, const SourcePicture& src, uint32_t flags, void* engineContext,
                     ColorConvertJob& job) {
  job = ColorConvertJob{};
  if (!f.buffer || f.refused || src.width <= 0 || src.height <= 0) return false;
  // The buffer's layout follows the output size (the picture's until one is set).
  const int32_t outW = f.width > 0 && f.height > 0 ? f.width : src.width;
  const int32_t outH = f.width > 0 && f.height > 0 ? f.height : src.height;
  const bool planar = IsPlanarType(f.converterType);
  // The planar branch below puts V in the first chroma plane, the Yv12 order. Swapping the source
  // planes together with their strides gives I420 its U first with the same layout.
  const bool swapChroma = f.converterType == ConverterOutputType::I420;
  job.srcY = src.y;
  job.srcU = swapChroma ? src.v : src.u;
  job.srcV = swapChroma ? src.u : src.v;
  job.srcYStride = src.yStride;
  job.srcUStride = swapChroma ? src.vStride : src.uStride;
  job.srcVStride = swapChroma ? src.uStride : src.vStride;
  job.width = std::min(outW, src.width);
  job.height = std::min(outH, src.height);
  job.engineContext = engineContext;
  job.flags = flags;
  job.bytesPerPixel = std::max(f.bytesPerPixel, 1);
  if (planar) {
    uint8_t* plane1 = f.buffer + ptrdiff_t{outW} * outH;
    uint8_t* plane2 = plane1 + ptrdiff_t{outW / 2} * (outH / 2);
    job.dst = f.buffer;
    job.dstU = plane2;
    job.dstV = plane1;
    job.dstStride = outW;
    job.dstUStride = job.dstVStride = outW / 2;
  } else {
    const ptrdiff_t stride = ptrdiff_t{outW} * job.bytesPerPixel;
    // Bottom-up starts at the last row and steps back: 720 x 480 at 3 bytes has a stride of 2160,
    // so dst lies 479 * 2160 = 1034640 bytes in and dstStride is -2160.
    job.dst = f.bottomUp ? f.buffer + (outH - 1) * stride : f.buffer;
    job.dstStride = f.bottomUp ? -stride : stride;
  }
  return job.width > 0 && job.height > 0;
}

}  // namespace mpeg4dec
