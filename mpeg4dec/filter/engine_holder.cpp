/*
 * Runs one engine stream by commands and pushes, and keeps the output buffer and the description
 * the engine reads in step with each other. Create must come before Decode has any effect; the
 * output format and options may be set earlier, since they are held here and sent with the next
 * Decode. Each push is followed by a status query, whose bits decide whether refusals are counted
 * and the picture format is fetched. Refusal totals outlive the single stream, so they continue
 * across Create and Destroy.
 */
#include "mpeg4dec/filter/engine_holder.h"

#include <cstring>
#include <new>

#include "mpeg4dec/engine/decoder_stream.h"

namespace mpeg4dec {
namespace {

constexpr uint32_t kYv12 = MakeFourCC('Y', 'V', '1', '2');

}  // namespace

CEngineHolder::CEngineHolder(DecoderStreamFactory factory) : factory_(factory ? factory : &CreateDecoderStream) {}

CEngineHolder::~CEngineHolder() { Destroy(); }

// Needs a stream: the callers test stream_ first or have just made it.
int32_t CEngineHolder::Command(uint32_t command, void* block, int32_t size) {
  return stream_->Control(stream_, 0, command, block, size);
}

void CEngineHolder::CloseStream() {
  if (!stream_) return;
  // Its refusals stay counted.
  earlierRefused_ = refusedPictures_.load(std::memory_order_relaxed);
  stream_->Done(stream_, 1);
  stream_->Free(stream_);
  // The null makes a second close harmless, as when the destructor follows an explicit Destroy.
  stream_ = nullptr;
}

HRESULT CEngineHolder::Create() {
  CloseStream();
  // The description is handed to the new engine afresh; the buffer (if
  // any) is put back by the next SetOutputFormat or Decode.
  const DecoderOutputDesc kept = desc_;
  desc_ = DecoderOutputDesc{};
  desc_.width = kept.width;
  desc_.height = kept.height;
  desc_.fourcc = kept.fourcc;
  if (buffer_) {
    desc_.buffer = buffer_.get();
    // outputSize_ counts the picture alone, so the buffer's extra byte is added again.
    desc_.bufferSize = static_cast<uint64_t>(outputSize_) + 1;
  }
  stream_ = factory_();
  if (!stream_) return E_FAIL;
  return Command(DECODER_CMD_RESET, nullptr, 0) == 0 ? S_OK : E_FAIL;
}

HRESULT CEngineHolder::Destroy() {
  CloseStream();
  buffer_.reset();
  desc_.buffer = nullptr;
  desc_.bufferSize = 0;
  outputSize_ = 0;
  return S_OK;
}

HRESULT CEngineHolder::SetOutputFormat(uint32_t fourcc, int32_t width, int32_t height) {
  // INT32_MIN is ruled out before the negation, which would overflow for it. A negative height is
  // accepted and judged by its magnitude.
  if (width <= 0 || width > kMaxOutputSide || height == INT32_MIN || (height < 0 ? -height : height) > kMaxOutputSide)
    return E_FAIL;
  // The buffer is part of the test because Destroy keeps the format values: the same format set
  // after it must still allocate.
  if (buffer_ && fourcc == desc_.fourcc && static_cast<uint32_t>(width) == desc_.width && height == desc_.height)
    return S_FALSE;
  desc_.fourcc = fourcc;
  desc_.width = static_cast<uint32_t>(width);
  desc_.height = height;
  AllocateOutputBuffer();
  return S_OK;
}

HRESULT CEngineHolder::AllocateOutputBuffer() {
  buffer_.reset();
  desc_.buffer = nullptr;
  desc_.bufferSize = 0;
  outputSize_ = 0;
  const int64_t height = desc_.height < 0 ? -int64_t{desc_.height} : int64_t{desc_.height};
  // Checked here again because Decode also brings in sizes reported by the engine, which never
  // passed through SetOutputFormat.
  if (desc_.width > static_cast<uint32_t>(kMaxOutputSide) || height > kMaxOutputSide) return E_FAIL;
  // For YV12 at 720 x 576 this gives 12 * 576 * 720 / 8 = 622080 bytes, and 622081 are allocated.
  // The largest case, 32 bits at 8192 x 8192, is 268435456 and still fits the int32_t outputSize_.
  const int64_t size = int64_t{GetBitsPerPixel(desc_.fourcc)} * height * desc_.width / 8;
  if (size <= 0) return E_FAIL;
  // One byte beyond the picture, as the engine's writers have always had.
  buffer_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1]);
  if (!buffer_) return E_OUTOFMEMORY;
  outputSize_ = static_cast<int32_t>(size);
  desc_.buffer = buffer_.get();
  desc_.bufferSize = static_cast<uint64_t>(size) + 1;
  return S_OK;
}

HRESULT CEngineHolder::SetOptions(const DecoderOptions* options) {
  if (!options) return E_FAIL;
  pending_ = *options;
  // Several calls between two pushes leave just the last block to be sent.
  optionsChanged_ = true;
  return S_OK;
}

int32_t CEngineHolder::Decode(const uint8_t* data, int32_t size, int64_t timestamp, uint32_t* status,
                              bool preroll) {
  if (!stream_) return 0;
  // The third word only for a marked sample: the plain form stays two words.
  int32_t time[3] = {0, 0, 1};
  SplitTime(timestamp, time[0], time[1]);
  Command(DECODER_CMD_SET_SAMPLE_TIME, time, static_cast<int32_t>((preroll ? 3 : 2) * sizeof(int32_t)));
  // Sent before each push, so a buffer or format replaced since the last one is known to the
  // engine before it writes a picture.
  Command(DECODER_CMD_OPEN, &desc_, sizeof desc_);
  if (optionsChanged_) {
    Command(DECODER_CMD_SET_OPTIONS, &pending_, sizeof pending_);
    applied_ = pending_;
    optionsChanged_ = false;
  }
  const int32_t result = stream_->Push(stream_, data, size);
  const uint32_t word = static_cast<uint32_t>(Command(DECODER_CMD_GET_STATUS, nullptr, 0));
  if (status) *status = word;
  if (word & DECODER_STATUS_REFUSED) NoteRefusals();
  if (word & DECODER_STATUS_FORMAT) {
    PictureFormat* reported = nullptr;
    // The engine answers with a pointer to its own record, which is copied here; if it gives none,
    // the earlier format stays.
    if (Command(DECODER_CMD_GET_FORMAT, &reported, sizeof reported) == 0 && reported) format_ = *reported;
    if (outputSize_ <= 0) {
      // No output format was set: the engine's coded size, in YV12 unless
      // the FOURCC is one the engine converts to.
      desc_.width = static_cast<uint32_t>(format_.width);
      desc_.height = format_.height;
      if (!IsSupportedFourcc(desc_.fourcc)) desc_.fourcc = kYv12;
      // This push has already run, so the engine learns of the new buffer from the
      // DECODER_CMD_OPEN of the next Decode.
      AllocateOutputBuffer();
    }
  }
  return result;
}

HRESULT CEngineHolder::GetPictureFormat(PictureFormat* out) const {
  if (!out) return E_POINTER;
  *out = format_;
  return S_OK;
}

HRESULT CEngineHolder::GetStats(PictureTimeRecord* out) {
  if (!out) return S_FALSE;
  if (!stream_) return E_FAIL;
  Command(DECODER_CMD_GET_PICTURE_TIME, out, sizeof *out);
  return S_OK;
}

HRESULT CEngineHolder::GetFrameInfo(DecodedFrameInfo** out) {
  if (stream_ && out) Command(DECODER_CMD_GET_FRAME_INFO, out, sizeof *out);
  return S_OK;
}

void CEngineHolder::NoteRefusals() {
  RefusedPictures now{};
  // If the query fails, the totals stay as they were.
  if (Command(DECODER_CMD_GET_REFUSED, &now, sizeof now) != 0) return;
  // The engine reports a running count for its stream, so it is stored on top of the earlier
  // streams' total, not added to the last value. With 3 from closed streams, reports of 1 and then
  // 2 give 4 and then 5.
  refusedPictures_.store(earlierRefused_ + now.pictures, std::memory_order_relaxed);
  refusedTools_.fetch_or(now.tools, std::memory_order_relaxed);
}

HRESULT CEngineHolder::GetRefusedPictures(RefusedPictures* out) const {
  if (!out) return E_POINTER;
  *out = RefusedPictures{refusedPictures_.load(std::memory_order_relaxed),
                         refusedTools_.load(std::memory_order_relaxed), 0};
  return S_OK;
}

HRESULT CEngineHolder::ClearInput() {
  if (stream_) Command(DECODER_CMD_CLEAR_INPUT, nullptr, 0);
  return S_OK;
}

// The 12 bits of the planar formats are 8 for luma plus two chroma planes at quarter size, 2 bits
// each. Unknown codes also get 32, so this result does not tell whether a format is supported.
int32_t CEngineHolder::GetBitsPerPixel(uint32_t fourcc) {
  switch (fourcc) {
    case MakeFourCC('I', '4', '2', '0'):
    case MakeFourCC('Y', 'V', '1', '2'):
      return 12;
    case MakeFourCC('Y', 'U', 'Y', '2'):
    case MakeFourCC('Y', 'U', 'Y', 'V'):
    case MakeFourCC('U', 'Y', 'V', 'Y'):
    case MakeFourCC('R', '5', '5', '5'):
    case MakeFourCC('R', '5', '6', '5'):
      return 16;
    case MakeFourCC('B', 'G', 'R', '3'):
      return 24;
    default:
      return 32;
  }
}

// Decode falls back to YV12 for codes not listed here. A format added to this list also needs its
// case in GetBitsPerPixel unless it takes 32 bits, as BGR4 does.
bool CEngineHolder::IsSupportedFourcc(uint32_t fourcc) {
  switch (fourcc) {
    case MakeFourCC('I', '4', '2', '0'):
    case MakeFourCC('Y', 'V', '1', '2'):
    case MakeFourCC('Y', 'U', 'Y', '2'):
    case MakeFourCC('Y', 'U', 'Y', 'V'):
    case MakeFourCC('U', 'Y', 'V', 'Y'):
    case MakeFourCC('R', '5', '5', '5'):
    case MakeFourCC('R', '5', '6', '5'):
    case MakeFourCC('B', 'G', 'R', '3'):
    case MakeFourCC('B', 'G', 'R', '4'):
      return true;
    default:
      return false;
  }
}

}  // namespace mpeg4dec
