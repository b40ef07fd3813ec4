#pragma once
// The picture order count of each H.264 sample of a track, read from its
// first slice header with the parameter sets of the track's configuration
// (or those the samples carry). Used to show the pictures of a track
// without composition offsets in their order.

#include <cstdint>
#include <memory>
#include <optional>

#include "mp4demux/mp4_frame_kind.h"

namespace SPL_H264 {
class H264ParameterSets;
}

namespace mp4demux {

struct MP4AvcOrder {
  int64_t count = 0;
  bool idr = false;
};

class MP4AvcOrderCounter {
 public:
  // `config`: the track's parameter sets in start-code form (may be empty).
  MP4AvcOrderCounter(const uint8_t* config, uint32_t size);
  ~MP4AvcOrderCounter();
  MP4AvcOrderCounter(const MP4AvcOrderCounter&) = delete;
  MP4AvcOrderCounter& operator=(const MP4AvcOrderCounter&) = delete;

  // The next sample's order count, samples taken in decoding order; none
  // when no slice header could be read, or its order count type is 1.
  std::optional<MP4AvcOrder> Next(int32_t lengthSize, uint32_t sampleSize, const MP4SampleFetch& fetch);

 private:
  void StoreSet(const uint8_t* nal, uint32_t size);
  std::optional<MP4AvcOrder> FromSlice(const uint8_t* nal, uint32_t size);

  std::unique_ptr<SPL_H264::H264ParameterSets> sets_;
  int64_t previousMsb_ = 0, previousLsb_ = 0;
  int64_t pictures_ = 0;  // since the last IDR picture
};

}  // namespace mp4demux
