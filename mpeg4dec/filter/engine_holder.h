#pragma once
// The decoder filter's one gateway to the decoding engine: it owns the
// engine stream, the buffer the engine converts each output picture into,
// the output description the engine reads, the last picture format the
// engine reported, and the option block waiting to be sent.
//
// No operation takes a lock; the filter calls them under its streaming
// lock, except GetFrameInfo, GetRefusedPictures, SetOptions (parameter
// changes, which hand over under the streaming lock too) and ClearInput
// after a flush.

#include <atomic>
#include <cstdint>
#include <memory>

#include "mpeg4dec/engine/decoder_commands.h"
#include "mpeg4dec/engine/frame_info.h"
#include "platform/com/hresult.h"

namespace mpeg4dec {

struct DecoderStream;

// Makes a new engine stream, or null when none can be made. The filter uses
// CreateDecoderStream; tests hand in a recording stand-in.
using DecoderStreamFactory = DecoderStream* (*)();

// The largest output picture side the holder sizes a buffer for.
constexpr int32_t kMaxOutputSide = 8192;

class CEngineHolder {
 public:
  explicit CEngineHolder(DecoderStreamFactory factory = nullptr);
  CEngineHolder(const CEngineHolder&) = delete;
  CEngineHolder& operator=(const CEngineHolder&) = delete;
  ~CEngineHolder();

  // Closes a stream left open, makes a new one and resets it. E_FAIL when
  // no stream can be made or the engine refuses the reset (the stream then
  // stays, decoding nothing).
  HRESULT Create();
  // Closes the stream and frees the output buffer; the output format is
  // kept as values.
  HRESULT Destroy();
  bool HasStream() const { return stream_ != nullptr; }

  // E_FAIL for width <= 0, or a picture larger than kMaxOutputSide on a
  // side; S_FALSE when nothing changed (the buffer is kept); else a new
  // buffer of the picture size + 1 bytes.
  HRESULT SetOutputFormat(uint32_t fourcc, int32_t width, int32_t height);
  // Keeps a copy; it reaches the engine with the next Decode.
  HRESULT SetOptions(const DecoderOptions* options);
  // One push of `size` bytes (none and 0 to drain), timed `timestamp`
  // (kNoSampleTime for none). Returns the engine's push result: with data,
  // 0 means "call again with the same bytes"; draining, > 0 means more
  // pictures remain. *status gets the engine's status word. `preroll`: the
  // sample was marked preroll (its pictures are never shown).
  int32_t Decode(const uint8_t* data, int32_t size, int64_t timestamp, uint32_t* status, bool preroll = false);

  uint8_t* GetOutputBuffer() const { return buffer_.get(); }
  // Bytes of one output picture (0 without a buffer).
  int32_t GetOutputSize() const { return outputSize_; }
  const DecoderOutputDesc& OutputDesc() const { return desc_; }
  HRESULT GetPictureFormat(PictureFormat* out) const;
  // Start and stop time of the last output picture. S_FALSE for null,
  // E_FAIL without a stream.
  HRESULT GetStats(PictureTimeRecord* out);
  // The engine's record of the last output picture; *out untouched
  // without a stream. Always S_OK.
  HRESULT GetFrameInfo(DecodedFrameInfo** out);
  // The pictures the engines of this holder skipped for tools they do not
  // decode, and those tools, as of the last push; E_POINTER for null. It
  // reads no engine, so any thread may ask while another decodes.
  HRESULT GetRefusedPictures(RefusedPictures* out) const;
  HRESULT ClearInput();

  // The options last sent to the engine.
  const DecoderOptions& AppliedOptions() const { return applied_; }

  static int32_t GetBitsPerPixel(uint32_t fourcc);
  static bool IsSupportedFourcc(uint32_t fourcc);

 private:
  HRESULT AllocateOutputBuffer();
  int32_t Command(uint32_t command, void* block, int32_t size);
  // Takes the stream's refusals after a push that skipped a picture.
  void NoteRefusals();
  // Frees the stream, keeping its refusals counted.
  void CloseStream();

  DecoderStreamFactory factory_;
  DecoderStream* stream_ = nullptr;
  std::unique_ptr<uint8_t[]> buffer_;
  int32_t outputSize_ = 0;
  DecoderOutputDesc desc_{};
  PictureFormat format_{};
  DecoderOptions pending_{};
  DecoderOptions applied_{};
  bool optionsChanged_ = false;
  // The refusals of the streams closed before the current one, and all.
  int64_t earlierRefused_ = 0;
  std::atomic<int64_t> refusedPictures_{0};
  std::atomic<uint32_t> refusedTools_{0};
};

}  // namespace mpeg4dec
