/*
 * Decodes an elementary stream with libavcodec and records what the decoder reports about each
 * picture it outputs. DecodeLoop cuts the bytes into packets with a parser and hands every decoded
 * frame to a callback, in which LavcOracle copies the side data while the frame is still valid.
 * Macroblock cells take another path: the decoder prints them to the log, CellCapture gathers them
 * for one decoder context, and the frame callback collects what was printed since the previous
 * frame.
 */
#include "tests/support/lavc_oracle.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/log.h>
#include <libavutil/video_enc_params.h>
}

#include "tests/support/test_data.h"

namespace test_support {

namespace {

bool EndsWith(const std::string& text, const char* tail) {
  const size_t n = std::strlen(tail);
  return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// The mb_type debug print arrives as many small av_log calls: a "New frame"
// line, then three characters per macroblock and a newline per row. The log
// callback is process-wide, so one capture at a time, filtered by context.
class CellCapture {
 public:
  CellCapture() {
    std::lock_guard<std::mutex> lock(mutex_);
    active_ = this;
    av_log_set_callback(&CellCapture::Callback);
  }
  ~CellCapture() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The callback is process-wide and would otherwise outlive this object.
    av_log_set_callback(av_log_default_callback);
    active_ = nullptr;
  }
  CellCapture(const CellCapture&) = delete;
  CellCapture& operator=(const CellCapture&) = delete;

  // Until this is called Callback drops everything, so DecodeLoop attaches before it opens the
  // decoder.
  void Attach(const AVCodecContext* ctx) { ctx_ = ctx; }
  // The grids printed since the last call, oldest first.
  std::vector<std::vector<std::string>> TakeGrids() {
    std::vector<std::vector<std::string>> done;
    // Leaves no grid open, so Take ignores further cells until the next "New frame" line.
    done.swap(grids_);
    return done;
  }
  // Set by the first row that holds a cell, then kept for the rest of the stream.
  int columns = 0;

 private:
  static void Callback(void* avcl, int, const char* fmt, va_list args) {
    CellCapture* self = active_;
    // av_log passes the logging context as avcl, which keeps other codecs' messages out of the
    // grids.
    if (!self || !self->ctx_ || avcl != self->ctx_) return;
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, args);
    self->Take(text);
  }

  // Characters come one call at a time; a newline ends a row of cells.
  void Take(const char* text) {
    if (std::strncmp(text, "New frame", 9) == 0) {
      grids_.emplace_back();
      row_.clear();
      return;
    }
    if (grids_.empty()) return;
    for (const char* c = text; *c; ++c) {
      if (*c != '\n') {
        row_ += *c;
        continue;
      }
      // A row of 135 characters gives 45 cells. An empty line gives none and leaves columns unset.
      const size_t cells = row_.size() / 3;
      if (columns == 0) columns = static_cast<int>(cells);
      for (size_t i = 0; i < cells; ++i) grids_.back().push_back(row_.substr(3 * i, 3));
      row_.clear();
    }
  }

  static inline std::mutex mutex_;
  static inline CellCapture* active_ = nullptr;
  const AVCodecContext* ctx_ = nullptr;
  std::vector<std::vector<std::string>> grids_;
  std::string row_;
};

void CopySideData(const AVFrame& frame, LavcPicture& picture) {
  if (const AVFrameSideData* sd = av_frame_get_side_data(&frame, AV_FRAME_DATA_MOTION_VECTORS)) {
    const auto* mvs = reinterpret_cast<const AVMotionVector*>(sd->data);
    picture.hasVectors = true;
    // The side data belongs to the frame, so the vectors are copied out; their count follows from
    // the byte size.
    picture.vectors.assign(mvs, mvs + sd->size / sizeof(AVMotionVector));
  }
  if (const AVFrameSideData* sd = av_frame_get_side_data(&frame, AV_FRAME_DATA_VIDEO_ENC_PARAMS)) {
    auto* params = reinterpret_cast<AVVideoEncParams*>(sd->data);
    picture.hasQp = true;
    picture.encParamsType = params->type;
    picture.baseQp = params->qp;
    picture.qp.reserve(params->nb_blocks);
    for (unsigned i = 0; i < params->nb_blocks; ++i) {
      const AVVideoBlockParams* b = av_video_enc_params_block(params, i);
      // Stores the absolute quantiser: a base of 26 with a delta of -2 gives 24.
      picture.qp.push_back({b->src_x, b->src_y, b->w, b->h, params->qp + b->delta_qp});
    }
  }
}

bool DecodeLoop(const uint8_t* data, size_t size, AVCodecID codecId, const LavcOptions& options,
                const std::function<void(const AVFrame&)>& onFrame, CellCapture* capture) {
  const AVCodec* codec = avcodec_find_decoder(codecId);
  if (!codec) return false;
  // Process-wide, and set before the decoder is opened because codecs choose their CPU-specific
  // routines then. The -1 at the end brings back detection.
  if (options.plainC) av_force_cpu_flags(0);
  AVCodecParserContext* parser = av_parser_init(codec->id);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  bool opened = false;
  if (parser && ctx && packet && frame) {
    // Frame threading would decode on copies of the context, whose prints Callback would not
    // recognise.
    ctx->thread_count = 1;
    ctx->idct_algo = options.idctAlgo;
    if (options.bitexact) ctx->flags |= AV_CODEC_FLAG_BITEXACT;
    if (options.vectors) ctx->flags2 |= AV_CODEC_FLAG2_EXPORT_MVS;
    if (options.qp) ctx->export_side_data |= AV_CODEC_EXPORT_DATA_VIDEO_ENC_PARAMS;
    if (capture) {
      ctx->debug |= FF_DEBUG_MB_TYPE;
      capture->Attach(ctx);
    }
    opened = avcodec_open2(ctx, codec, nullptr) == 0;
  }
  if (opened) {
    auto receive = [&] {
      while (avcodec_receive_frame(ctx, frame) == 0) {
        onFrame(*frame);
        av_frame_unref(frame);
      }
    };
    const uint8_t* pos = data;
    size_t left = size;
    for (;;) {
      // At the end of the input the parser may still hold the last picture. It is called with no
      // data until it returns nothing more.
      const bool flushing = left == 0;
      uint8_t* out = nullptr;
      int outSize = 0;
      const int used = av_parser_parse2(parser, ctx, &out, &outSize, left ? pos : nullptr, static_cast<int>(left),
                                        AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
      if (used < 0) break;
      pos += used;
      left -= static_cast<size_t>(used);
      if (outSize > 0) {
        // The packet only borrows the parser's memory, so it is sent before the next parse call.
        packet->data = out;
        packet->size = outSize;
        avcodec_send_packet(ctx, packet);
        // Taking all ready frames after each packet leaves the decoder room for the next one.
        receive();
      }
      if (flushing && outSize == 0) break;
    }
    // A null packet starts draining, which releases pictures the decoder held back for reordering.
    avcodec_send_packet(ctx, nullptr);
    receive();
  }
  // These free functions accept null pointers, so a failed allocation ends here too.
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&ctx);
  if (parser) av_parser_close(parser);
  if (options.plainC) av_force_cpu_flags(-1);
  // Tells whether the decoder opened, not whether any picture came out.
  return opened;
}

}  // namespace

int LavcPicture::QpAt(int x, int y) const {
  // Right and bottom edges are exclusive: with 16-wide blocks, x = 16 belongs to the second one.
  // The first block that covers the position wins.
  for (const LavcQpBlock& b : qp)
    if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) return b.qp;
  return -1;
}

std::string LavcPicture::CellAt(int column, int row) const {
  if (cellColumns <= 0 || column < 0 || column >= cellColumns || row < 0) return {};
  // Cells lie row by row: with 45 columns, column 3 of row 2 is cell 93. The size check below
  // catches rows past the end.
  const size_t i = static_cast<size_t>(row) * static_cast<size_t>(cellColumns) + static_cast<size_t>(column);
  return i < cells.size() ? cells[i] : std::string();
}

AVCodecID LavcCodecOfFile(const std::string& path) {
  if (EndsWith(path, ".m4v")) return AV_CODEC_ID_MPEG4;
  if (EndsWith(path, ".263")) return AV_CODEC_ID_H263;
  if (EndsWith(path, ".264") || EndsWith(path, ".h264") || EndsWith(path, ".jsv")) return AV_CODEC_ID_H264;
  if (EndsWith(path, ".m1v")) return AV_CODEC_ID_MPEG1VIDEO;
  if (EndsWith(path, ".m2v") || EndsWith(path, ".mpv")) return AV_CODEC_ID_MPEG2VIDEO;
  // No decoder is found for this value, so LavcOracle returns an empty list for an unknown
  // extension. The match is case-sensitive.
  return AV_CODEC_ID_NONE;
}

bool LavcDecodeElementaryStream(const uint8_t* data, size_t size, AVCodecID codec, const LavcOptions& options,
                                const std::function<void(const AVFrame&)>& onFrame) {
  return DecodeLoop(data, size, codec, options, onFrame, nullptr);
}

std::vector<LavcPicture> LavcOracle(const std::vector<uint8_t>& stream, AVCodecID codec,
                                    const LavcOptions& options) {
  std::vector<LavcPicture> pictures;
  std::unique_ptr<CellCapture> capture;
  if (options.macroblockCells) capture = std::make_unique<CellCapture>();
  auto onFrame = [&](const AVFrame& frame) {
    LavcPicture p;
    p.width = frame.width;
    p.height = frame.height;
    p.type = av_get_picture_type_char(frame.pict_type);
    p.interlaced = frame.interlaced_frame != 0;
    p.topFieldFirst = frame.top_field_first != 0;
    CopySideData(frame, p);
    // The print for a picture comes as it is output, just before it is
    // returned; a picture output without one (at the flush) gets no cells.
    if (capture) {
      std::vector<std::vector<std::string>> grids = capture->TakeGrids();
      if (!grids.empty()) {
        // If several grids were printed since the previous frame, only the newest belongs to this
        // one.
        p.cells = std::move(grids.back());
        p.cellColumns = capture->columns;
      }
    }
    pictures.push_back(std::move(p));
  };
  DecodeLoop(stream.data(), stream.size(), codec, options, onFrame, capture.get());
  return pictures;
}

std::vector<LavcPicture> LavcOracleOfFile(const std::string& path, const LavcOptions& options) {
  return LavcOracle(ReadFileBytes(path), LavcCodecOfFile(path), options);
}

}  // namespace test_support
