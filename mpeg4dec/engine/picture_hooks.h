#pragma once
// Where the driver hands pictures: a picture decoder that decodes one VOP
// (or short-header picture) whose header has been read into a frame store,
// and an output hook that sees every picture the driver delivers, in
// display order, with its record and times.

#include <cstdint>

#include "mpeg4dec/engine/core_bit_reader.h"
#include "mpeg4dec/engine/decoder_commands.h"
#include "mpeg4dec/engine/frame_info.h"

namespace mpeg4dec {

class HeaderParser;

struct DecodedPicture {
  DecodedFrameInfo info{};  // header summaries of the picture
  int32_t codingType = 0;   // 0 I, 1 P, 2 B, 3 S, 4 improved PB
  PictureTimeRecord time{};
  bool negativeTime = false;
  bool prerollSample = false;  // its sample was marked preroll: never shown
  bool damaged = false;     // delivered under "decode anyway" after an error
  int64_t vopTime100ns = 0;
  uint64_t streamOffset = 0;  // of the picture's start code in the pushed stream
  // First byte of the sample that held the header (pieces pushed without a
  // time count with the sample before): pictures of one sample share it.
  uint64_t sampleOffset = 0;
  int32_t frameNumber = 0;    // pictures handed to the picture decoder before this one
  int32_t vopCoded = 1;
  int32_t vopTimeIncrement = 0;
};

struct FrameStore;

class PictureDecoder {
 public:
  virtual ~PictureDecoder() = default;
  // Decodes the picture whose header `headers` holds into `target` (its
  // `picture` already holds the records and times); `unit` stands after
  // that header and ends before the next start code. false: damaged.
  virtual bool DecodePicture(const HeaderParser& headers, CoreBitReader& unit, FrameStore& target) = 0;
};

class OutputHook {
 public:
  virtual ~OutputHook() = default;
  // `store` holds the delivered picture, its times completed; it stays
  // valid until the next push.
  virtual void Deliver(const FrameStore& store) = 0;
};

}  // namespace mpeg4dec
