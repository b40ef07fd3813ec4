#pragma once
// libavcodec behind the two outside decoders. Samples go in as they arrive,
// cut anywhere: a parser finds the pictures in them. Each parsed unit gets
// a serial number in AVPacket.pts, which libavcodec hands back in
// AVFrame.pts with the picture in display order, so every picture keeps
// the times and flags of the sample its own unit began in, never times
// worked out again.

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

#include "outside/common/decoder_input_padding.h"
#include "outside/common/decoding_order_times.h"
#include "outside/common/outside_media_types.h"
#include "outside/common/unit_stamp.h"

extern "C" {
struct AVBufferRef;
struct AVCodecContext;
struct AVCodecParserContext;
struct AVFrame;
struct AVPacket;
}

namespace outside {

class AvUnitDecoder {
 public:
  // Called for each decoded picture in display order with the stamp of the
  // unit it came from (empty when libavcodec returned an unknown serial).
  using PictureSink = std::function<void(const AVFrame& picture, const UnitStamp& stamp)>;

  // Called with each unit as it goes into libavcodec, in decoding order,
  // with the serial its picture comes back with as AVFrame.pts.
  using UnitObserver = std::function<void(int64_t serial, std::span<const uint8_t> unit)>;

  AvUnitDecoder();
  ~AvUnitDecoder();
  AvUnitDecoder(const AvUnitDecoder&) = delete;
  AvUnitDecoder& operator=(const AvUnitDecoder&) = delete;

  // Opens the decoder (MPEG-1, MPEG-2 or H.264) with the stream's headers (sequence header or SPS and
  // PPS as start-code units); false when libavcodec refuses.
  bool Open(VideoCodec codec, std::span<const uint8_t> headers);
  bool IsOpen() const { return context_ != nullptr; }
  // Taken at the next Open: the vectors and QP of every picture as side
  // data (AV_FRAME_DATA_MOTION_VECTORS, AV_FRAME_DATA_VIDEO_ENC_PARAMS).
  void SetExportSideData(bool exportSideData) { exportSideData_ = exportSideData; }
  void SetUnitObserver(UnitObserver observer) { unitObserver_ = std::move(observer); }
  // The samples' times follow the decoding order (AVI): the pictures take
  // them in display order instead of keeping their own. `timesAreSlots`: the times
  // are the chunks' own frame slots (see DecodingOrderTimes).
  void SetTimesInDecodingOrder(bool decodingOrder, bool timesAreSlots = false) {
    timesInDecodingOrder_ = decodingOrder;
    decodingOrderTimes_.SetTimesAreSlots(timesAreSlots);
  }
  void Close();

  // Decodes the bytes of one sample; pictures that are ready go to `sink`.
  // `room`: the bytes readable after them. When that room starts with
  // kDecoderInputPadding zero bytes the sample is parsed where it is;
  // otherwise a padded copy is. False only when memory ran out.
  bool Decode(std::span<const uint8_t> bytes, const UnitStamp& stamp, const PictureSink& sink, size_t room = 0);
  // Decodes what the parser and the decoder still hold, then makes ready
  // for a new stream. False only when memory ran out.
  bool Drain(const PictureSink& sink);
  // Forgets everything under way: parser, decoder and units.
  void Flush();

  // Decoding errors libavcodec reported since Open.
  uint32_t ErrorCount() const { return errors_; }
  // Pictures whose serial number was not one we gave.
  uint32_t UnknownSerialCount() const { return unknownSerials_; }

 private:
  bool SendUnit(const uint8_t* data, int size, int64_t sampleSerial, const PictureSink& sink);
  // MPEG-1/2: a unit whose sequence header changes the picture size. The
  // decoder drops the reference it still holds for reordering when it
  // changes size, so its pictures are taken out first (false only when
  // memory ran out).
  bool FollowPictureSize(const uint8_t* data, int size, const PictureSink& sink);
  // Points packet_ at a padded copy of the unit; false when memory ran out.
  bool FillPacket(const uint8_t* data, int size);
  bool ReceivePictures(const PictureSink& sink);
  void Deliver(const PictureSink& sink);
  bool ResetParser();

  VideoCodec codec_ = VideoCodec::Mpeg2;
  std::vector<uint8_t> headers_;
  AVCodecContext* context_ = nullptr;
  AVCodecParserContext* parser_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVBufferRef* unitBuffer_ = nullptr;  // the units' copy, kept for the next
  AVFrame* frame_ = nullptr;
  std::vector<uint8_t> padded_;  // the sample being parsed, with padding, when it has no room for it
  int64_t nextSampleSerial_ = 0;
  int64_t nextUnitSerial_ = 0;
  // Samples by serial, as long as a unit may still start in them.
  std::map<int64_t, UnitStamp> samples_;
  // Units on their way through libavcodec, by serial.
  std::map<int64_t, UnitStamp> units_;
  // The times of samples in decoding order, when they are to be reordered.
  DecodingOrderTimes decodingOrderTimes_;
  bool timesInDecodingOrder_ = false;
  int64_t lastSampleTimed_ = -1;  // the last sample whose time went there
  uint32_t errors_ = 0;
  uint32_t unknownSerials_ = 0;
  uint32_t pictureSize_ = 0;  // MPEG-1/2: the last sequence header's sizes, 0 before one
  bool exportSideData_ = false;
  UnitObserver unitObserver_;
};

}  // namespace outside
