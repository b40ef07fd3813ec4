#pragma once
// What each macroblock type code of the engine means to the view: its
// name, the marker of the types overlay and how many forward and backward
// vectors are drawn, counted and printed (0, 1 for the first pair, 4 for
// all four). Codes outside the table are "error" with no marker and no
// vectors.

#include <cstdint>
#include <iterator>
#include <string_view>

enum class Mpeg4Marker { kNone, kIntra, kForward, kBackward, kDirect, kSkip, kHalved };

struct Mpeg4MbType {
  std::string_view name;
  Mpeg4Marker marker;
  int forward;
  int backward;
};

inline constexpr Mpeg4MbType kMpeg4MbTypes[] = {
    {"MB_INTRA", Mpeg4Marker::kIntra, 0, 0},
    {"MB_INTRA_Q", Mpeg4Marker::kIntra, 0, 0},
    {"MB_INTER", Mpeg4Marker::kForward, 1, 0},
    {"MB_INTER_Q", Mpeg4Marker::kForward, 1, 0},
    {"MB_INTER_4MV", Mpeg4Marker::kForward, 4, 0},
    {"MB_DIRECT", Mpeg4Marker::kDirect, 1, 1},
    {"MB_DIRECT_4MV", Mpeg4Marker::kDirect, 4, 4},
    {"MB_FORWARD", Mpeg4Marker::kForward, 1, 0},
    {"MB_FORWARD_Q", Mpeg4Marker::kForward, 1, 0},
    {"MB_BACKWARD", Mpeg4Marker::kBackward, 0, 1},
    {"MB_BACKWARD_Q", Mpeg4Marker::kBackward, 0, 1},
    {"MB_INTERPOLATE", Mpeg4Marker::kHalved, 1, 1},
    {"MB_INTERPOLATE_Q", Mpeg4Marker::kHalved, 1, 1},
    {"MB_SKIP", Mpeg4Marker::kSkip, 0, 0},
};

inline constexpr Mpeg4MbType kMpeg4UnknownMbType = {"error", Mpeg4Marker::kNone, 0, 0};

inline constexpr const Mpeg4MbType& Mpeg4MbTypeOf(int32_t code) {
  return code >= 0 && code < static_cast<int32_t>(std::size(kMpeg4MbTypes)) ? kMpeg4MbTypes[code]
                                                                            : kMpeg4UnknownMbType;
}
