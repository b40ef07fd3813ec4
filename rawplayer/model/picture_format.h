#pragma once
// The raw picture formats the player reads, and the geometry of a file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Format codes: how a frame is stored in the file. In memory every frame is
// planar Y, U, V (4:2:0 for IYUV and YV12, 4:2:2 for YV16 and UYVY).
enum PictureFormat : int {
  kNoPicture = 0,
  kFormatIyuv = 1,
  kFormatYv12 = 2,  // chroma planes stored V first
  kFormatYv16 = 3,
  kFormatUyvy = 4,  // packed U Y0 V Y1
};

struct PictureGeometry {
  int format = kFormatIyuv;
  int width = 0;
  int height = 0;
  int rate = 0;  // frames per second
};

// Largest width or height accepted from a file or a user.
constexpr int kMaxPictureSide = 16384;

bool IsChroma420(int format);
// Bytes of one stored frame (also of one memory picture); 0 for an unknown format.
int64_t FrameBytes(int format, int width, int height);

// Why the geometry cannot be played, or nothing when it can.
std::optional<std::string> GeometryProblem(const PictureGeometry& g);

// The format of a header type token ("420", "420R", "422", "UYVY"), exact case.
int FormatFromTypeToken(std::string_view token);
