#include "outside/common/av_unit_decoder.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace outside {
namespace {

// A unit can span many samples when they are cut small, but never begins
// before the last unit did; these bounds only keep damaged streams from
// growing the maps.
constexpr size_t kMaxSamplesKept = 1 << 16;
constexpr size_t kMaxUnitsInFlight = 256;

AVCodecID CodecId(VideoCodec codec) {
  switch (codec) {
    case VideoCodec::Mpeg1: return AV_CODEC_ID_MPEG1VIDEO;
    case VideoCodec::Mpeg2: return AV_CODEC_ID_MPEG2VIDEO;
    case VideoCodec::H264: return AV_CODEC_ID_H264;
    default: return AV_CODEC_ID_NONE;
  }
  return AV_CODEC_ID_NONE;
}

static_assert(kDecoderInputPadding == AV_INPUT_BUFFER_PADDING_SIZE);

// Whether the bytes after `bytes` are libavcodec's input padding, zeroed.
bool PaddedInPlace(std::span<const uint8_t> bytes, size_t room) {
  if (room < kDecoderInputPadding || bytes.empty()) return false;
  const uint8_t* after = bytes.data() + bytes.size();
  return std::all_of(after, after + kDecoderInputPadding, [](uint8_t b) { return b == 0; });
}

// The horizontal and vertical sizes of the sequence header in an MPEG-1/2
// unit (before its first picture), 0 when it has none.
uint32_t SequenceSizeOf(const uint8_t* data, size_t size) {
  for (size_t i = 0; i + 7 <= size; ++i) {
    if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
    if (data[i + 3] == 0xB3) return uint32_t{data[i + 4]} << 16 | uint32_t{data[i + 5]} << 8 | data[i + 6];
    if (data[i + 3] == 0x00) break;
  }
  return 0;
}

template <class Map>
void TrimOldest(Map& map, size_t keep) {
  while (map.size() > keep) map.erase(map.begin());
}

}  // namespace

AvUnitDecoder::AvUnitDecoder() = default;
AvUnitDecoder::~AvUnitDecoder() { Close(); }

bool AvUnitDecoder::Open(VideoCodec codec, std::span<const uint8_t> headers) {
  Close();
  codec_ = codec;
  headers_.assign(headers.begin(), headers.end());
  const AVCodec* decoder = avcodec_find_decoder(CodecId(codec));
  if (!decoder) return false;
  context_ = avcodec_alloc_context3(decoder);
  packet_ = av_packet_alloc();
  frame_ = av_frame_alloc();
  if (!context_ || !packet_ || !frame_) {
    Close();
    return false;
  }
  // One thread keeps pictures in step with the samples that carried them;
  // MPEG-1/2 decode bit-exact with the simple IDCT, as the reference does.
  context_->thread_count = 1;
  if (codec != VideoCodec::H264) {
    context_->flags |= AV_CODEC_FLAG_BITEXACT;
    context_->idct_algo = FF_IDCT_SIMPLE;
  }
  if (exportSideData_) {
    context_->flags2 |= AV_CODEC_FLAG2_EXPORT_MVS;
    context_->export_side_data |= AV_CODEC_EXPORT_DATA_VIDEO_ENC_PARAMS;
  }
  if (!headers_.empty()) {
    context_->extradata = static_cast<uint8_t*>(av_mallocz(headers_.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!context_->extradata) {
      Close();
      return false;
    }
    std::memcpy(context_->extradata, headers_.data(), headers_.size());
    context_->extradata_size = static_cast<int>(headers_.size());
  }
  if (avcodec_open2(context_, decoder, nullptr) < 0 || !ResetParser()) {
    Close();
    return false;
  }
  errors_ = 0;
  unknownSerials_ = 0;
  pictureSize_ = SequenceSizeOf(headers_.data(), headers_.size());
  return true;
}

void AvUnitDecoder::Close() {
  if (parser_) av_parser_close(parser_);
  parser_ = nullptr;
  avcodec_free_context(&context_);
  av_packet_free(&packet_);
  av_buffer_unref(&unitBuffer_);
  av_frame_free(&frame_);
  samples_.clear();
  units_.clear();
  decodingOrderTimes_.Clear();
}

bool AvUnitDecoder::ResetParser() {
  if (parser_) av_parser_close(parser_);
  parser_ = av_parser_init(CodecId(codec_));
  samples_.clear();
  return parser_ != nullptr;
}

bool AvUnitDecoder::Decode(std::span<const uint8_t> bytes, const UnitStamp& stamp, const PictureSink& sink,
                           size_t room) {
  if (!IsOpen()) return true;
  const int64_t serial = nextSampleSerial_++;
  samples_[serial] = stamp;
  TrimOldest(samples_, kMaxSamplesKept);
  // The parser reads (and copies) past the end of what it is given, as far
  // as libavcodec's input padding: it gets the same zeroed padding either
  // way, from the sample's own buffer or from a padded copy.
  const uint8_t* data = bytes.data();
  if (!PaddedInPlace(bytes, room)) {
    padded_.assign(bytes.begin(), bytes.end());
    padded_.resize(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    data = padded_.data();
  }
  size_t left = bytes.size();
  while (left > 0) {
    uint8_t* unit = nullptr;
    int unitSize = 0;
    const int chunk = left > (1u << 30) ? (1 << 30) : static_cast<int>(left);
    const int used = av_parser_parse2(parser_, context_, &unit, &unitSize, data, chunk, serial, AV_NOPTS_VALUE, 0);
    if (used < 0) {
      ++errors_;
      break;
    }
    data += used;
    left -= static_cast<size_t>(used);
    if (unitSize > 0 && !SendUnit(unit, unitSize, parser_->pts, sink)) return false;
    if (used == 0 && unitSize == 0) break;  // the parser made no progress
  }
  return true;
}

bool AvUnitDecoder::Drain(const PictureSink& sink) {
  if (!IsOpen()) return true;
  uint8_t* unit = nullptr;
  int unitSize = 0;
  av_parser_parse2(parser_, context_, &unit, &unitSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
  if (unitSize > 0 && !SendUnit(unit, unitSize, parser_->pts, sink)) return false;
  if (avcodec_send_packet(context_, nullptr) == 0 && !ReceivePictures(sink)) return false;
  // After its end of stream libavcodec takes packets again only once flushed.
  avcodec_flush_buffers(context_);
  units_.clear();
  decodingOrderTimes_.Clear();
  return ResetParser();
}

void AvUnitDecoder::Flush() {
  if (!IsOpen()) return;
  avcodec_flush_buffers(context_);
  units_.clear();
  decodingOrderTimes_.Clear();
  ResetParser();
}

bool AvUnitDecoder::SendUnit(const uint8_t* data, int size, int64_t sampleSerial, const PictureSink& sink) {
  UnitStamp stamp;
  if (sampleSerial != AV_NOPTS_VALUE) {
    auto found = samples_.find(sampleSerial);
    if (found != samples_.end()) stamp = found->second;
    // A sample's time goes to one picture, however many units it holds.
    if (timesInDecodingOrder_ && sampleSerial != lastSampleTimed_) {
      decodingOrderTimes_.Add(stamp);
      lastSampleTimed_ = sampleSerial;
    }
    // Later units begin in this sample or after it.
    samples_.erase(samples_.begin(), samples_.lower_bound(sampleSerial));
  }
  const int64_t serial = nextUnitSerial_++;
  units_[serial] = stamp;
  TrimOldest(units_, kMaxUnitsInFlight);
  if (unitObserver_) unitObserver_(serial, {data, static_cast<size_t>(size)});

  if (!FollowPictureSize(data, size, sink) || !FillPacket(data, size)) return false;
  packet_->pts = serial;
  packet_->dts = AV_NOPTS_VALUE;
  int sent = avcodec_send_packet(context_, packet_);
  if (sent == AVERROR(EAGAIN)) {
    // The decoder wants its pictures taken first.
    if (!ReceivePictures(sink)) {
      av_packet_unref(packet_);
      return false;
    }
    sent = avcodec_send_packet(context_, packet_);
  }
  av_packet_unref(packet_);
  if (sent == AVERROR(ENOMEM)) return false;
  if (sent < 0) ++errors_;
  return ReceivePictures(sink);
}

bool AvUnitDecoder::FollowPictureSize(const uint8_t* data, int size, const PictureSink& sink) {
  if (codec_ == VideoCodec::H264) return true;
  const uint32_t sequenceSize = SequenceSizeOf(data, static_cast<size_t>(size));
  if (sequenceSize == 0) return true;
  const bool changed = pictureSize_ != 0 && sequenceSize != pictureSize_;
  pictureSize_ = sequenceSize;
  if (!changed) return true;
  if (avcodec_send_packet(context_, nullptr) == 0 && !ReceivePictures(sink)) return false;
  // After its end of stream libavcodec takes packets again only once flushed.
  avcodec_flush_buffers(context_);
  return true;
}

bool AvUnitDecoder::FillPacket(const uint8_t* data, int size) {
  // The last unit's buffer serves again once libavcodec has let go of it
  // (it decodes a unit as it is sent): no allocation per unit.
  const size_t needed = static_cast<size_t>(size) + AV_INPUT_BUFFER_PADDING_SIZE;
  if (!unitBuffer_ || !av_buffer_is_writable(unitBuffer_) || unitBuffer_->size < needed) {
    av_buffer_unref(&unitBuffer_);
    unitBuffer_ = av_buffer_alloc(needed);
    if (!unitBuffer_) return false;
  }
  std::memcpy(unitBuffer_->data, data, static_cast<size_t>(size));
  std::memset(unitBuffer_->data + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
  packet_->buf = av_buffer_ref(unitBuffer_);
  if (!packet_->buf) return false;
  packet_->data = unitBuffer_->data;
  packet_->size = size;
  return true;
}

bool AvUnitDecoder::ReceivePictures(const PictureSink& sink) {
  for (;;) {
    const int got = avcodec_receive_frame(context_, frame_);
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
    if (got == AVERROR(ENOMEM)) return false;
    if (got < 0) {
      ++errors_;
      return true;
    }
    Deliver(sink);
    av_frame_unref(frame_);
  }
}

void AvUnitDecoder::Deliver(const PictureSink& sink) {
  if (frame_->decode_error_flags != 0 || (frame_->flags & AV_FRAME_FLAG_CORRUPT)) ++errors_;
  UnitStamp stamp;
  auto found = units_.find(frame_->pts);
  if (found != units_.end()) {
    stamp = found->second;
    units_.erase(found);
    if (timesInDecodingOrder_) stamp = decodingOrderTimes_.Take(stamp, context_->has_b_frames);
  } else {
    ++unknownSerials_;
  }
  sink(*frame_, stamp);
}

}  // namespace outside
