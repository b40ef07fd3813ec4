#pragma once
// The engine's stream object: a record of entry points the decoder filter
// calls, and the engine behind it that turns commands and pushes into calls
// of the decoder core.

#include <cstdint>
#include <memory>

#include "mpeg4dec/engine/decoder_commands.h"
#include "mpeg4dec/engine/decoding_driver.h"

namespace mpeg4dec {

struct DecoderStream;

// What the last push left, for the caller and the status word.
struct LastPictureRecord {
  int64_t start = 0, stop = 0;
  int32_t valid = 0, reserved = 0;
  int32_t pending = 0, skipped = 0, droppedB = 0;
  uint8_t drained = 0;
};

class DecoderEngine {
 public:
  int32_t Push(const uint8_t* data, int32_t size);
  int32_t Control(uint32_t command, void* data, int32_t size);

  // Hooks for what later parts of the engine provide (picture decoding,
  // the output path); the core is created by DECODER_CMD_RESET.
  void SetPictureDecoder(PictureDecoder* decoder);
  void SetOutputHook(OutputHook* hook);
  Mpeg4DecoderCore* Core() { return core_.get(); }
  const LastPictureRecord& LastPicture() const { return last_; }
  // The output buffer named by the last OPEN, unless its declared size is
  // too small for the output picture.
  uint8_t* OutputBuffer() const { return bufferTooSmall_ ? nullptr : outputBuffer_; }

 private:
  int32_t Reset();
  void Open(const DecoderOutputDesc* desc);
  void SetOptions(const DecoderOptions& options);
  uint32_t Status() const;

  int32_t result_ = 0;
  std::unique_ptr<Mpeg4DecoderCore> core_;
  PictureFormat format_{};
  uint8_t* outputBuffer_ = nullptr;
  LastPictureRecord last_;
  int32_t outputWidth_ = 0, outputHeight_ = 0, outputType_ = 1;
  bool bottomUp_ = false;
  bool bufferTooSmall_ = false;
  bool open_ = false;
  int32_t pending_ = 0;
  int64_t sampleTime_ = kNoSampleTime;
  bool samplePreroll_ = false;
  PictureTimeRecord pictureTime_{};
  const DecoderOutputDesc* outputDesc_ = nullptr;
  ExtraInfoBlock extraInfo_{};
  uint32_t statusBits_ = 0;
  bool pictureReady_ = false;
  PictureDecoder* decoder_ = nullptr;
  OutputHook* output_ = nullptr;
};

using DecoderPushFn = int32_t (*)(DecoderStream*, const uint8_t* data, int32_t size);
using DecoderControlFn = int32_t (*)(DecoderStream*, int32_t reserved, uint32_t command, void* data, int32_t size);
using DecoderDoneFn = void (*)(DecoderStream*, int32_t);
using DecoderFreeFn = void (*)(DecoderStream*);

struct DecoderStream {
  void* reserved0[3];
  DecoderPushFn Push;
  void* reserved4;
  DecoderControlFn Control;
  void* reserved6;
  DecoderDoneFn Done;
  DecoderFreeFn Free;
  void* reserved9[5];
  DecoderEngine* engine;
};
static_assert(sizeof(DecoderStream) == 15 * sizeof(void*));

// A new stream, or null when memory runs out.
DecoderStream* NewDecoderStream();
DecoderStream* CreateDecoderStream();

}  // namespace mpeg4dec
