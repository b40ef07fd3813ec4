#pragma once
// The plain records Pelisk's back-end, codec views and dialogs pass between
// them: one picture's statistics, one entry of the frame list, and the
// description of the open stream.

#include <cstddef>
#include <cstdint>
#include <string>

// Per-picture statistics as a codec view fills them: 22 words, three of
// them single-precision percentages. A record no view has filled is zero
// except the smallest quantiser, 64.
struct FrameStatistics {
  int32_t mbCount = 0;
  int32_t pictureBits = 0;
  int32_t coefficientBits = 0;
  float coefficientPercent = 0;
  int32_t mvBits = 0;
  float mvPercent = 0;
  int32_t intraPredBits = 0;
  float intraPredPercent = 0;
  int32_t minMvX = 0, minMvXAddress = 0;
  int32_t minMvY = 0, minMvYAddress = 0;
  int32_t maxMvX = 0, maxMvXAddress = 0;
  int32_t maxMvY = 0, maxMvYAddress = 0;
  int32_t maxMbBits = 0, maxMbBitsAddress = 0;
  int32_t maxQp = 0, maxQpAddress = 0;
  int32_t minQp = 64, minQpAddress = 0;
};
static_assert(sizeof(FrameStatistics) == 88);
static_assert(offsetof(FrameStatistics, coefficientPercent) == 12);
static_assert(offsetof(FrameStatistics, minMvX) == 32);
static_assert(offsetof(FrameStatistics, minQp) == 80);

// kFrameUnknown: a picture the stream gives no type for (a damaged header,
// or a kind without a letter of its own); it starts no group of pictures.
enum FrameType : int32_t { kFrameI = 0, kFrameP = 1, kFrameB = 2, kFrameUnknown = 3 };

// One picture of the open stream, in stream order, without its statistics
// (the frame list keeps those apart: most pictures of a long file are never
// shown).
struct FrameEntry {
  int32_t number = 0;  // display order
  // The position in frames the player seeks to for it: its number, but in
  // an AVI file the splitter's frames count dropped ones too.
  int32_t frame = 0;
  int32_t index = 0;   // own position in the list
  int32_t gop = 0;     // counted by I pictures
  int32_t type = kFrameI;
  int32_t size = 0;    // bytes
  int64_t offset = 0;  // bytes into the media file
  int64_t time = 0;    // 100 ns units, from the stream's time stamps where it has them
  // The time the demultiplexer stamps the picture with, relative to the seek
  // target's (its index time for MPEG streams): what names a delivered one.
  int64_t sampleTime = 0;
  int32_t runningAverage = 0;
  int32_t windowAverage = 0;
};

// One picture with its statistics, as the navigator hands it out.
struct FrameRecord : FrameEntry {
  FrameStatistics stats;
};

// What the codec view and the graph manager say about the open stream.
struct StreamDescription {
  std::string videoStreamType;
  std::string fileType;
  std::string aspectRatio;
  std::string profileLevel;
  std::string interlace;
  int32_t width = 0;
  int32_t height = 0;
  int32_t declaredBitrate = 0;  // bits per second
  double declaredFrameRate = 0;
  int32_t internalMbSizeSum = 0;  // the two figures of the internal mode
  int32_t internalMvSizeSum = 0;
};
