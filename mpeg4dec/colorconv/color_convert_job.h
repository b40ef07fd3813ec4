#pragma once
// What the decoding engine hands the colour converter: one picture to
// convert (the job), and the codes it configures the converter with. This
// header is the one place these types live, so the engine and the
// converter cannot disagree on a field or a code.

#include <cstddef>
#include <cstdint>

// How the source chroma planes are laid out vertically.
enum class ChromaLayout : int32_t {
  Chroma420 = 0,  // one chroma row per two luma rows (the engine's pictures)
  Chroma422 = 1,  // one chroma row per luma row
};

// The converter's output types. I420 has no drivers of its own: it is
// configured as Yv12, and the job builder swaps the source chroma planes.
// Codes of 8 and above have no drivers (the engine's YUYV is 255).
enum class ConverterOutputType : int32_t {
  Uyvy = 0,    // packed 4:2:2, bytes U, Y0, V, Y1
  Yuy2 = 1,    // packed 4:2:2, bytes Y0, U, Y1, V
  Yv12 = 2,    // planar Y, then V, then U
  I420 = 3,    // planar Y, U, V
  Rgb32 = 4,   // bytes B, G, R, 0
  Rgb24 = 5,   // bytes B, G, R
  Rgb565 = 6,  // little-endian words
  Rgb555 = 7,  // little-endian words, bit 15 clear
};

inline constexpr int kConverterOutputTypes = 8;
// The engine's code for its YUYV output, which the converter has no drivers for.
inline constexpr ConverterOutputType kConverterTypeYuyv = static_cast<ConverterOutputType>(255);

// Which kernel family the converter runs. Every level writes every pixel of
// a row; the levels differ only in how the two-row averages (the planar
// 4:2:2 halving and the vertical-filter deinterlacer) round. Any other value
// is served by the Mmx drivers.
enum class ConverterCpuLevel : int32_t {
  Mmx = 0,
  MmxExt = 1,
  Sse2 = 2,
};

inline constexpr int kConverterCpuLevels = 3;

// Bits of ColorConvertJob::flags.
enum ConvertFlag : uint32_t {
  ConvertFlagInterlaced = 0x01,          // 4:2:0 chroma is field-sited
  ConvertFlagVerticalFilter = 0x02,      // deinterlace by blending each row with the one above
  ConvertFlagFieldInterpolation = 0x04,  // deinterlace by rebuilding one field from the other
  ConvertFlagChromaUpsample = 0x08,      // interpolate chroma rows instead of repeating them
  ConvertFlagSwapFields = 0x10,          // with ConvertFlagInterlaced: write each row pair swapped
};

constexpr uint32_t FourCc(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

// The converter type the engine configures for an output FOURCC. Unknown
// codes, like YUYV, get a type without drivers.
constexpr ConverterOutputType ConverterTypeOfFourCc(uint32_t fourcc) {
  switch (fourcc) {
    case FourCc('I', '4', '2', '0'): return ConverterOutputType::I420;
    case FourCc('Y', 'V', '1', '2'): return ConverterOutputType::Yv12;
    case FourCc('Y', 'U', 'Y', '2'): return ConverterOutputType::Yuy2;
    case FourCc('U', 'Y', 'V', 'Y'): return ConverterOutputType::Uyvy;
    case FourCc('B', 'G', 'R', '4'): return ConverterOutputType::Rgb32;
    case FourCc('B', 'G', 'R', '3'): return ConverterOutputType::Rgb24;
    case FourCc('R', '5', '5', '5'): return ConverterOutputType::Rgb555;
    case FourCc('R', '5', '6', '5'): return ConverterOutputType::Rgb565;
    default: return kConverterTypeYuyv;
  }
}

// One picture to convert, built on the caller's stack for one call; the
// converter keeps no pointer to it.
struct ColorConvertJob {
  const uint8_t* srcY = nullptr;  // first source luma row
  const uint8_t* srcU = nullptr;  // first row of the plane that goes to the output's U position
  const uint8_t* srcV = nullptr;  // first row of the plane that goes to the output's V position
  // Packed and RGB outputs: the first destination row to write (the last
  // row in memory for bottom-up output); planar outputs: the Y plane.
  uint8_t* dst = nullptr;
  uint8_t* dstU = nullptr;  // planar outputs: receives srcU
  uint8_t* dstV = nullptr;  // planar outputs: receives srcV
  int32_t width = 0;        // luma pixels
  int32_t height = 0;       // luma rows
  ptrdiff_t srcYStride = 0;
  ptrdiff_t srcUStride = 0;
  ptrdiff_t srcVStride = 0;
  ptrdiff_t dstStride = 0;  // negative for bottom-up output
  ptrdiff_t dstUStride = 0;
  ptrdiff_t dstVStride = 0;
  int32_t keptField = 0;            // field interpolation: 0 keeps the top field, 1 the bottom one
  void* engineContext = nullptr;    // carried for the engine; the converter never reads it
  uint32_t flags = 0;               // ConvertFlag bits
  int32_t bytesPerPixel = 0;        // of the output (1 for planar); the converter never reads it
};
