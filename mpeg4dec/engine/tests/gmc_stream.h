#pragma once
// Hand-built GMC layers for the cases no encoder writes: a layer header
// with global motion compensation, an intra VOP of flat blocks of varied
// DC (so a warp shows), then one S-VOP whose macroblocks, packets and
// header extension the plan names. Interlaced and data-partitioned layers
// too (libxvid writes neither with GMC).

#include <cstdint>
#include <vector>

namespace mpeg4dec_test {

struct GmcStreamPlan {
  enum Macroblock {
    NotCoded,  // not_coded: warped without residual
    Warped,    // coded, mcsel 1, no coded blocks
    Local,     // coded, mcsel 0, a zero vector difference, no coded blocks
    LocalIntra,  // intra, flat
  };
  int width = 64, height = 48;
  int points = 3, accuracy = 3;
  bool interlaced = false, partitioned = false, quarterSample = false;
  bool resyncMarkers = false;
  // du, dv of each warping point, in 1/2 sample.
  std::vector<std::pair<int32_t, int32_t>> trajectory;
  int fcode = 1;
  int rounding = 0;
  // The S-VOP's macroblocks in raster order; missing ones are not coded.
  std::vector<Macroblock> macroblocks;
  // The macroblock that starts a video packet (0: none), and whether its
  // header repeats the VOP header (with the trajectory).
  int packetAt = 0;
  bool headerExtension = false;
  // Leave the intra VOP out: the S-VOP comes first.
  bool withoutIntraVop = false;
};

std::vector<uint8_t> MakeGmcStream(const GmcStreamPlan& plan);

}  // namespace mpeg4dec_test
