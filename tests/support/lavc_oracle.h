#pragma once
// libavcodec decoding an elementary stream in the test process, as the oracle
// of what our decoders and records say about each picture: the vectors it
// exports, the QP of every block, and the macroblock cells its mb_type debug
// print draws. One thread, so pictures come in a fixed order; pictures are in
// output (display) order, as libavcodec returns them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/motion_vector.h>
}

namespace test_support {

struct LavcOptions {
  bool vectors = true;           // AV_CODEC_FLAG2_EXPORT_MVS
  bool qp = true;                // AV_FRAME_DATA_VIDEO_ENC_PARAMS
  bool macroblockCells = false;  // debug=mb_type, captured through an av_log callback
  int idctAlgo = FF_IDCT_AUTO;
  bool bitexact = false;         // AV_CODEC_FLAG_BITEXACT
  bool plainC = false;           // no SIMD kernels, as some committed oracles were made
};

// One block's QP from the encoding parameters (qp + delta_qp), in luma samples.
struct LavcQpBlock {
  int x = 0, y = 0, w = 0, h = 0, qp = 0;
};

struct LavcPicture {
  int width = 0, height = 0;
  char type = '?';  // av_get_picture_type_char
  bool interlaced = false, topFieldFirst = false;
  bool hasVectors = false;
  std::vector<AVMotionVector> vectors;  // copies; dst_x/dst_y is the block's centre
  bool hasQp = false;
  int encParamsType = -1;  // AVVideoEncParamsType
  int baseQp = 0;
  std::vector<LavcQpBlock> qp;
  // One three-character cell per macroblock in raster order (type, partition,
  // interlace: "P- ", "I  ", "S  ", ">|=" ...), when asked for and printed.
  int cellColumns = 0;
  std::vector<std::string> cells;

  // The QP of the block covering luma sample (x, y), or -1.
  int QpAt(int x, int y) const;
  // The cell of macroblock (column, row), or "" when none was captured.
  std::string CellAt(int column, int row) const;
};

// The codec of a stream file by its extension (.m4v, .263, .264/.h264/.jsv,
// .m1v, .m2v/.mpv); AV_CODEC_ID_NONE for others.
AVCodecID LavcCodecOfFile(const std::string& path);

// Decodes the whole elementary stream through libavcodec's parser and
// decoder (flushed at the end), calling `onFrame` with every picture (no
// macroblock cells here). False when the decoder cannot be opened.
bool LavcDecodeElementaryStream(const uint8_t* data, size_t size, AVCodecID codec, const LavcOptions& options,
                                const std::function<void(const AVFrame&)>& onFrame);

// Every picture of the stream with its side data.
std::vector<LavcPicture> LavcOracle(const std::vector<uint8_t>& stream, AVCodecID codec,
                                    const LavcOptions& options = {});
std::vector<LavcPicture> LavcOracleOfFile(const std::string& path, const LavcOptions& options = {});

}  // namespace test_support
