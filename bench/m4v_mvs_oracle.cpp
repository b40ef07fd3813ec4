// Writes the motion vectors libavcodec exports for every picture of an
// MPEG-4 Part 2 (.m4v) or H.263 elementary stream (AV_CODEC_FLAG2_EXPORT_MVS,
// simple IDCT, one thread), for the decoder tests to compare with the
// engine's macroblock records. Run by the fixture recipe:
//
//   m4v_mvs_oracle STREAM > STREAM.mvs.csv
//
// One row per exported block: picture (decode order), block size, the block's
// top-left luma sample, and the vector in half samples.

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/lavc_oracle.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: m4v_mvs_oracle STREAM\n");
    return 2;
  }
  const std::string path = argv[1];
  FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return 1;
  std::vector<uint8_t> data;
  uint8_t chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) data.insert(data.end(), chunk, chunk + n);
  std::fclose(in);
  test_support::LavcOptions options;
  options.qp = false;
  options.idctAlgo = FF_IDCT_SIMPLE;
  int picture = 0;
  std::printf("picture,w,h,x,y,mv_x,mv_y\n");
  const bool opened = test_support::LavcDecodeElementaryStream(
      data.data(), data.size(), test_support::LavcCodecOfFile(path), options, [&](const AVFrame& frame) {
        if (const AVFrameSideData* sd = av_frame_get_side_data(&frame, AV_FRAME_DATA_MOTION_VECTORS)) {
          const auto* mvs = reinterpret_cast<const AVMotionVector*>(sd->data);
          const size_t count = sd->size / sizeof(AVMotionVector);
          for (size_t i = 0; i < count; ++i) {
            const AVMotionVector& v = mvs[i];
            // dst is the block's centre; vectors in 1/motion_scale samples.
            std::printf("%d,%d,%d,%d,%d,%d,%d\n", picture, v.w, v.h, v.dst_x - v.w / 2, v.dst_y - v.h / 2,
                        v.motion_x * 2 / v.motion_scale, v.motion_y * 2 / v.motion_scale);
          }
        }
        ++picture;
      });
  return opened ? 0 : 1;
}
