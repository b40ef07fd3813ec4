/*
 * Turns the stream record's entry points into calls of the engine, which owns the decoder core.
 * RESET creates the core, OPEN or START switches the stream to real decoding, and each push then
 * hands bytes and the current sample time to the core. What a push leaves (pending count, picture
 * time, status bits) is kept in the engine and answered by later GET commands. Options and the
 * output buffer live in or are passed to the core, so RESET has to come before SET_OPTIONS and
 * OPEN.
 */
#include "mpeg4dec/engine/decoder_stream.h"

#include <cstdlib>
#include <new>

#include "mpeg4dec/engine/engine_trace.h"

namespace mpeg4dec {

namespace {

// Input is not taken yet: the pair (null, -1) makes the engine answer without touching its state.
int32_t PushBeforeOpen(DecoderStream* stream, const uint8_t*, int32_t) {
  return stream && stream->engine ? stream->engine->Push(nullptr, -1) : 0;
}
int32_t PushDecoding(DecoderStream* stream, const uint8_t* data, int32_t size) {
  return stream && stream->engine ? stream->engine->Push(data, size) : 0;
}
// The command runs before the push entry is switched, and an OPEN without a description does not
// switch it. A later RESET leaves the decoding entry in place.
int32_t ControlEntry(DecoderStream* stream, int32_t, uint32_t command, void* data, int32_t size) {
  if (!stream || !stream->engine) return 0;
  const int32_t r = stream->engine->Control(command, data, size);
  // Opening switches the stream's push to decoding.
  if ((command == DECODER_CMD_OPEN && data) || command == DECODER_CMD_START) stream->Push = PushDecoding;
  return r;
}
void DoneEntry(DecoderStream*, int32_t) {}
void FreeEntry(DecoderStream* stream) {
  if (!stream) return;
  if (stream->engine) EngineTrace("DeInit Decoder %d", 0);
  // The engine came from new and the record from calloc, so each is released its own way, the
  // engine first because the record holds its pointer.
  delete stream->engine;
  std::free(stream);
}

}  // namespace

DecoderStream* NewDecoderStream() {
  // Zeroed memory leaves the reserved slots null.
  auto* stream = static_cast<DecoderStream*>(std::calloc(1, sizeof(DecoderStream)));
  if (!stream) return nullptr;
  stream->engine = new (std::nothrow) DecoderEngine;
  if (!stream->engine) {
    std::free(stream);
    return nullptr;
  }
  stream->Push = PushBeforeOpen;
  stream->Control = ControlEntry;
  stream->Done = DoneEntry;
  stream->Free = FreeEntry;
  return stream;
}

DecoderStream* CreateDecoderStream() { return NewDecoderStream(); }

// Kept here as well as in the core, because Reset builds a new core and has to hand it over again.
void DecoderEngine::SetPictureDecoder(PictureDecoder* decoder) {
  decoder_ = decoder;
  if (core_) core_->SetPictureDecoder(decoder);
}

void DecoderEngine::SetOutputHook(OutputHook* hook) {
  output_ = hook;
  if (core_) core_->SetOutputHook(hook);
}

int32_t DecoderEngine::Reset() {
  // The old core goes before the new one is made, so two never exist at once. Options set earlier
  // go with it, and if the allocation fails the engine runs on without a core.
  core_.reset();
  core_.reset(new (std::nothrow) Mpeg4DecoderCore);
  if (!core_) return kEngineFail;
  core_->SetPictureDecoder(decoder_);
  core_->SetOutputHook(output_);
  outputWidth_ = outputHeight_ = 0;
  bottomUp_ = false;
  outputType_ = 1;
  outputBuffer_ = nullptr;
  pending_ = 0;
  pictureReady_ = false;
  return kEngineOk;
}

void DecoderEngine::Open(const DecoderOutputDesc* desc) {
  open_ = true;
  outputDesc_ = desc;
  if (desc->buffer) outputBuffer_ = desc->buffer;
  outputType_ = OutputTypeOf(desc->fourcc).code;
  // Both dimensions must be non-zero to replace the geometry. A BGR3 description of 640 × -480
  // gives height 480 and, with type code 6, bottom-up rows.
  if (desc->width != 0 && desc->height != 0) {
    outputWidth_ = static_cast<int32_t>(desc->width);
    outputHeight_ = desc->height < 0 ? -desc->height : desc->height;
    bottomUp_ = outputType_ > 4;
  }
  // A buffer whose size the caller gave must hold the whole output picture;
  // one that cannot is not written at all.
  const uint64_t needed = uint64_t(outputWidth_) * uint64_t(outputHeight_) * uint64_t(OutputTypeOf(desc->fourcc).bitsPerPixel) / 8;
  // For example, 640 × 480 at 12 bits per pixel needs 460800 bytes.
  bufferTooSmall_ = desc->bufferSize != 0 && desc->bufferSize < needed;
  if (!core_) return;
  // The core checks every picture against the buffer's size and skips one
  // that does not fit.
  core_->SetOutputBuffer(outputBuffer_, desc->bufferSize);
  if (core_->output.SetOutputFormat(outputType_, bottomUp_, outputWidth_, outputHeight_) != kEngineOk)
    core_->output.SelectOutputType(outputType_);
}

void DecoderEngine::SetOptions(const DecoderOptions& o) {
  if (!core_) return;
  CoreOptions& c = core_->options;
  c.bDropRate = o.bDropRate;
  // Values other than 1 and 2 mean that no pictures are skipped.
  c.skipMode = o.skipMode == 1 || o.skipMode == 2 ? o.skipMode : 0;
  c.deinterlaceMode = o.deinterlaceMode;
  c.errorMode = o.errorMode;
  c.postProcessing = (o.postProcessing & 0xFF) != 0;
  c.onScreenDisplay = (o.onScreenDisplay & 0xFF) != 0;
  c.brightness = o.brightness;
  // Integer division truncates toward zero: brightness 0 gives -85, 128 gives 0 and 255 gives 84.
  c.brightnessOffset = (o.brightness - 128) * 2 / 3;
  c.contrast = o.contrast;
  c.contrastFactor = o.contrast / 128.0;
  // Contrast 0 gives -100, 128 gives 0 and 255 gives 99, while the factor above is 1.0 at 128.
  c.contrastOffset = static_cast<int32_t>((o.contrast - 128) * 0.78125);
  c.deblockingStrength = o.deblockingStrength;
  core_->SetIdctPrecision(o.idctPrecision);
}

uint32_t DecoderEngine::Status() const {
  return statusBits_ | (pictureReady_ ? DECODER_STATUS_PICTURE : 0);
}

int32_t DecoderEngine::Push(const uint8_t* data, int32_t size) {
  // size -1: the push of a stream not opened yet.
  if (size == -1 && data == nullptr) return core_ ? 0 : result_;
  if (!core_) return result_;
  SampleTimeInfo time;
  if (sampleTime_ != kNoSampleTime) {
    time.start = sampleTime_;
    time.valid = 1;
    time.negative = sampleTime_ < 0;
    time.preroll = samplePreroll_;
  }
  const bool drain = data == nullptr && size == 0;
  // Pictures still pending from the last push: the caller pushes the same
  // data again, which must not be taken twice.
  if (pending_ > 1) size = 0;
  DecodeResult r{};
  int32_t pending = pending_;
  // Compared after the push to tell whether this push refused a picture, since the core's counter
  // is cumulative.
  const int64_t refusedBefore = core_->picturesUnsupported;
  // A repeated push reaches the core with size 0 but a non-null pointer, so it neither adds bytes
  // nor counts as a flush.
  core_->DecodeData(size > 0 ? data : (drain ? nullptr : data), size, time, pending, r);
  pending_ = pending;
  // For a normal push, 0 asks for the same data again and 1 means it was taken. For a drain, 1
  // means a picture came out and 0 that none did.
  if (!drain) result_ = pending > 1 ? 0 : 1;
  else result_ = pending > 0 ? 1 : 0;

  last_.start = JoinTime(r.time.startLow, r.time.startHigh);
  last_.stop = JoinTime(r.time.stopLow, r.time.stopHigh);
  last_.valid = r.time.valid;
  last_.pending = pending;
  last_.skipped = r.skipped;
  last_.droppedB = r.droppedB;
  last_.drained = static_cast<uint8_t>(r.noMorePictures != 0);
  // A picture whose output was refused (too small a buffer, a format
  // without a converter) is not in the buffer.
  pictureReady_ = pending > 0 && (!core_->HasOutputBuffer() || core_->output.PictureDelivered());
  // Without a picture the previous times stay. The start time also becomes the sample time, which
  // the short form of GET_PICTURE_TIME returns.
  if (pending > 0) {
    pictureTime_ = r.time;
    sampleTime_ = last_.start;
  }
  statusBits_ = static_cast<uint32_t>(r.flags) & (DECODER_STATUS_FORMAT | DECODER_STATUS_PICTURE_HEADER);
  if (core_->picturesUnsupported != refusedBefore) statusBits_ |= DECODER_STATUS_REFUSED;
  const DecodedFrameInfo& info = core_->exportedInfo;
  extraInfo_ = ExtraInfoBlock{};
  extraInfo_.word[2] = info.picture_coding_type;
  extraInfo_.word[5] = info.vop.vop_fcode_forward;
  extraInfo_.word[7] = info.vop.vop_fcode_backward;
  return result_;
}

// Unknown commands, and most commands given null data, return 0 without effect; GET_FORMAT and
// GET_REFUSED report an error instead.
int32_t DecoderEngine::Control(uint32_t command, void* data, int32_t size) {
  switch (command) {
    case DECODER_CMD_RESET:
      return Reset();
    case DECODER_CMD_OPEN:
      // A null description is ignored.
      if (data) Open(static_cast<const DecoderOutputDesc*>(data));
      return 0;
    case DECODER_CMD_SET_OPTIONS:
      if (data && size == static_cast<int32_t>(sizeof(DecoderOptions)))
        SetOptions(*static_cast<const DecoderOptions*>(data));
      return 0;
    case DECODER_CMD_GET_STATUS:
      return static_cast<int32_t>(Status());
    case DECODER_CMD_GET_FORMAT: {
      // Cleared before the checks, so a failed request leaves no old size in the record. On
      // success the caller gets a pointer into the engine, not a copy.
      format_ = PictureFormat{};
      if (!core_ || !data || !core_->headers.volSummary.filled) return kEngineFail;
      format_.width = core_->headers.volSummary.width;
      format_.height = core_->headers.volSummary.height;
      *static_cast<PictureFormat**>(data) = &format_;
      return 0;
    }
    case DECODER_CMD_GET_EXTRA_INFO:
      // The caller's pointer stays the same, but the next decoding push rewrites the words behind
      // it.
      if (data) *static_cast<ExtraInfoBlock**>(data) = &extraInfo_;
      return 0;
    case DECODER_CMD_SET_SAMPLE_TIME:
      if (data) {
        const int32_t* words = static_cast<const int32_t*>(data);
        sampleTime_ = JoinTime(words[0], words[1]);
        // A third word, when given, marks the sample preroll.
        samplePreroll_ = size >= 3 * static_cast<int32_t>(sizeof(int32_t)) && words[2] != 0;
      }
      return 0;
    case DECODER_CMD_GET_PICTURE_TIME:
      if (!data) return 0;
      // The size picks the answer: exactly 24 bytes gets the full record, anything else two words
      // of start time.
      if (size == static_cast<int32_t>(sizeof(PictureTimeRecord))) {
        *static_cast<PictureTimeRecord*>(data) = pictureTime_;
      } else {
        int32_t* words = static_cast<int32_t*>(data);
        SplitTime(sampleTime_, words[0], words[1]);
      }
      return 0;
    case DECODER_CMD_CLEAR_INPUT:
      if (core_) core_->ClearInput();
      // Otherwise a count of 2 left from the last push would make the next one discard its new
      // data.
      pending_ = 0;
      return 0;
    case DECODER_CMD_GET_FRAME_INFO:
    case DECODER_CMD_GET_FRAME_INFO_ALIAS:
      // Points into the core, so the pointer does not outlive a RESET.
      if (core_ && data) *static_cast<DecodedFrameInfo**>(data) = &core_->exportedInfo;
      return 0;
    case DECODER_CMD_START:
      open_ = true;
      return 0;
    case DECODER_CMD_GET_REFUSED:
      // The size must match exactly because the whole record is written.
      if (!data || size != static_cast<int32_t>(sizeof(RefusedPictures))) return kEngineInvalidArg;
      *static_cast<RefusedPictures*>(data) =
          core_ ? RefusedPictures{core_->picturesUnsupported, core_->toolsRefused, 0} : RefusedPictures{};
      return 0;
    default:
      return 0;
  }
}

}  // namespace mpeg4dec
