/*
 * Turns format codes and header tokens into frame sizes and into verdicts on whether a picture can
 * be played. No state is kept, and unknown input comes back as 0 bytes, kNoPicture or a message.
 */
#include "rawplayer/model/picture_format.h"

bool IsChroma420(int format) { return format == kFormatIyuv || format == kFormatYv12; }

int64_t FrameBytes(int format, int width, int height) {
  const int64_t luma = int64_t{width} * height;
  // Multiplying before halving keeps the fraction: 176x144 gives 25344 * 3 / 2 = 38016 bytes.
  if (IsChroma420(format)) return luma * 3 / 2;
  if (format == kFormatYv16 || format == kFormatUyvy) return luma * 2;
  return 0;
}

std::optional<std::string> GeometryProblem(const PictureGeometry& g) {
  // Relies on the codes running from 1 to 4 without gaps, with kNoPicture below them.
  if (g.format < kFormatIyuv || g.format > kFormatUyvy) return "Unknown picture format";
  if (g.width <= 0 || g.height <= 0 || g.width > kMaxPictureSide || g.height > kMaxPictureSide)
    return "Picture size " + std::to_string(g.width) + "x" + std::to_string(g.height) + " is out of range";
  // Chroma planes are half the luma width, and half its height for 4:2:0.
  if (g.width % 2 != 0 || (IsChroma420(g.format) && g.height % 2 != 0))
    return "Picture size " + std::to_string(g.width) + "x" + std::to_string(g.height) +
           " does not fit the chroma subsampling";
  if (g.rate < 1) return "Frame rate " + std::to_string(g.rate) + " is out of range";
  return std::nullopt;
}

int FormatFromTypeToken(std::string_view token) {
  if (token == "420") return kFormatIyuv;
  if (token == "420R") return kFormatYv12;
  if (token == "422") return kFormatYv16;
  if (token == "UYVY") return kFormatUyvy;
  return kNoPicture;
}
