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

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/motion_vector.h>
}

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
  const bool mpeg4 = path.size() > 4 && path.substr(path.size() - 4) == ".m4v";
  const AVCodec* codec = avcodec_find_decoder(mpeg4 ? AV_CODEC_ID_MPEG4 : AV_CODEC_ID_H263);
  AVCodecParserContext* parser = av_parser_init(codec->id);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  ctx->thread_count = 1;
  ctx->idct_algo = FF_IDCT_SIMPLE;
  ctx->flags2 |= AV_CODEC_FLAG2_EXPORT_MVS;
  if (avcodec_open2(ctx, codec, nullptr) < 0) return 1;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  int picture = 0;
  std::printf("picture,w,h,x,y,mv_x,mv_y\n");
  auto receive = [&] {
    while (avcodec_receive_frame(ctx, frame) == 0) {
      if (const AVFrameSideData* sd = av_frame_get_side_data(frame, AV_FRAME_DATA_MOTION_VECTORS)) {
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
    }
  };
  const uint8_t* pos = data.data();
  size_t left = data.size();
  for (;;) {
    const bool flushing = left == 0;
    uint8_t* out = nullptr;
    int outSize = 0;
    const int used = av_parser_parse2(parser, ctx, &out, &outSize, left ? pos : nullptr, static_cast<int>(left),
                                      AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    if (used < 0) break;
    pos += used;
    left -= static_cast<size_t>(used);
    if (outSize > 0) {
      packet->data = out;
      packet->size = outSize;
      avcodec_send_packet(ctx, packet);
      receive();
    }
    if (flushing && outSize == 0) break;
  }
  avcodec_send_packet(ctx, nullptr);
  receive();
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&ctx);
  av_parser_close(parser);
  return 0;
}
