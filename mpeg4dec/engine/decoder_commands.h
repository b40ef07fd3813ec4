#pragma once
// The command interface of the decoding engine, shared by the engine and the
// decoder filter that drives it: command codes, the option block, the output
// description, the status word and the time records.

#include <cstddef>
#include <cstdint>

#include "mpeg4dec/engine/unsupported_tool.h"

namespace mpeg4dec {

constexpr uint32_t DECODER_CMD_RESET = 0x10000;
constexpr uint32_t DECODER_CMD_OPEN = 0x10001;
constexpr uint32_t DECODER_CMD_SET_OPTIONS = 0x10002;
constexpr uint32_t DECODER_CMD_GET_STATUS = 0x10003;
constexpr uint32_t DECODER_CMD_GET_FORMAT = 0x10004;
constexpr uint32_t DECODER_CMD_GET_EXTRA_INFO = 0x10006;
constexpr uint32_t DECODER_CMD_SET_SAMPLE_TIME = 0x10008;
constexpr uint32_t DECODER_CMD_GET_PICTURE_TIME = 0x10009;
constexpr uint32_t DECODER_CMD_CLEAR_INPUT = 0x10010;
constexpr uint32_t DECODER_CMD_GET_FRAME_INFO = 0x10014;
// The short form the filter's older builds send for the same request.
constexpr uint32_t DECODER_CMD_GET_FRAME_INFO_ALIAS = 0x13;
constexpr uint32_t DECODER_CMD_START = 0x101B3;
// Fills a RefusedPictures record.
constexpr uint32_t DECODER_CMD_GET_REFUSED = 0x10015;

constexpr uint32_t DECODER_STATUS_PICTURE = 0x00400001;
constexpr uint32_t DECODER_STATUS_FORMAT = 0x00000100;
constexpr uint32_t DECODER_STATUS_PICTURE_HEADER = 0x00000800;
// The push skipped a picture for a coding tool the engine does not decode
// (DECODER_CMD_GET_REFUSED tells the count and the tools).
constexpr uint32_t DECODER_STATUS_REFUSED = 0x00001000;

// SET_SAMPLE_TIME takes the time (low, high word) and, optionally, a third
// word: non-zero when the sample is marked preroll. The largest time value
// is "no time".
constexpr int64_t kNoSampleTime = INT64_MAX;

constexpr int32_t kEngineOk = 0;
constexpr int32_t kEngineFail = static_cast<int32_t>(0x80004005u);
constexpr int32_t kEngineInvalidArg = static_cast<int32_t>(0x80070057u);

// Ten words, copied into the engine by DECODER_CMD_SET_OPTIONS (size 40).
struct DecoderOptions {
  uint32_t postProcessing;      // low byte: deblocking on output pictures
  int32_t deblockingStrength;   // percent, 0..200
  uint32_t onScreenDisplay;     // low byte: frame counters drawn in
  uint32_t skipMode;            // 0 all, 1 no B-VOPs, 2 I-VOPs only; others 0
  uint32_t errorMode;           // 0 skip till intra, else decode anyway
  uint32_t deinterlaceMode;     // 0 none, 1 vertical filter, 2 field interpolation, 4 automatic
  uint32_t idctPrecision;       // 0 SIMD kernels allowed, else portable kernels
  int32_t brightness;           // 0..255, 128 neutral
  int32_t contrast;             // 0..255, 128 neutral
  uint32_t bDropRate;           // B-VOPs dropped, in thousandths of all VOPs
};
static_assert(sizeof(DecoderOptions) == 40);

// The caller's description of the output picture (size 64). The engine keeps
// a pointer to it for the life of the stream.
struct DecoderOutputDesc {
  uint32_t width;   // 0 keeps the current geometry
  int32_t height;   // sign ignored
  uint32_t fourcc;
  uint32_t reserved0;
  uint8_t* buffer;  // 0 keeps the previous buffer
  // Bytes the buffer holds. 0 (as callers that predate the field leave it)
  // means "unknown": the engine then trusts width x height x bits per pixel.
  // When set, an output picture larger than this is refused rather than
  // written past the caller's buffer.
  uint64_t bufferSize;
  uint32_t reserved[8];
};
static_assert(sizeof(DecoderOutputDesc) == 64);
static_assert(offsetof(DecoderOutputDesc, buffer) == 16);
static_assert(offsetof(DecoderOutputDesc, bufferSize) == 24);

// Six words: start and stop time (low, high word each), valid flag, reserved.
struct PictureTimeRecord {
  int32_t startLow, startHigh, stopLow, stopHigh;
  int32_t valid;
  int32_t reserved;
};
static_assert(sizeof(PictureTimeRecord) == 24);

inline int64_t JoinTime(int32_t low, int32_t high) {
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | static_cast<uint32_t>(low));
}
inline void SplitTime(int64_t time, int32_t& low, int32_t& high) {
  low = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(time)));
  high = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(time) >> 32));
}

// The pictures skipped because they use coding tools the engine does not
// decode (since the stream was reset, or, from the decoder filter, since it
// was made), and those tools (ToolBit values of UnsupportedTool).
struct RefusedPictures {
  int64_t pictures;
  uint32_t tools;
  uint32_t reserved;
};
static_assert(sizeof(RefusedPictures) == 16);

// Seven words; width and height of the decoded picture.
struct PictureFormat {
  int32_t width, height;
  int32_t reserved[5];
};

// Eight words rebuilt after every push from the exported picture record.
struct ExtraInfoBlock {
  int32_t word[8];  // [2] coding type, [5] forward f_code, [7] backward f_code
};

// The time the engine hands the driver with each push.
struct SampleTimeInfo {
  int64_t start = 0;
  int64_t stop = 0;
  uint8_t valid = 0;
  uint8_t negative = 0;
  // The sample was marked preroll: its pictures are never shown, also not
  // after a later one.
  uint8_t preroll = 0;
};

// Output type code and bits per pixel of an output FOURCC; one not listed
// is taken as YV12.
struct OutputType {
  int32_t code;
  int32_t bitsPerPixel;
};
OutputType OutputTypeOf(uint32_t fourcc);

constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

}  // namespace mpeg4dec
