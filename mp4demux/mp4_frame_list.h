#pragma once
// The list of a file's video frames for the main program: for each video
// sample its number, its place in display order, the I-frames before it,
// its presentation time, type, size and file offset, without playing the
// file.
//
// The list walks the sample index with an iterator of its own: the
// delivery's cursor is never moved, so a repeated call gives the same list
// and a call while the file is delivered disturbs nothing.

#include <cstdint>
#include <vector>

#include "platform/com/hresult.h"

namespace mp4demux {

class CMP4SamplesTable;

#pragma pack(push, 4)
// The record layout shared with the main program (little-endian, 40 bytes).
struct MP4FrameInfo {
  int32_t sampleNumber;   // within the video track, from 1
  int32_t displayNumber;  // 1-based position in display order
  int32_t iFramesBefore;  // I-frames earlier in the list
  int32_t reserved;
  int64_t presentationTime;  // 100 ns
  int32_t frameType;         // 0 I, 1 P, 2 B or not determined
  int32_t size;
  int64_t offset;

  bool operator==(const MP4FrameInfo&) const = default;
};
#pragma pack(pop)
static_assert(sizeof(MP4FrameInfo) == 40);

enum MP4FrameType : int32_t { FrameType_I = 0, FrameType_P = 1, FrameType_B = 2 };

struct IMP4Analyzer {
  // Rebuilds the list; count = the number of records (one per video sample
  // the delivery would send). S_OK.
  virtual HRESULT BuildFrameList(uint64_t* count) = 0;
  // E_FAIL for an index outside the list.
  virtual HRESULT GetFrameInfo(int64_t index, MP4FrameInfo* info) = 0;

 protected:
  ~IMP4Analyzer() = default;
};

class CMP4FrameList : public IMP4Analyzer {
 public:
  explicit CMP4FrameList(const CMP4SamplesTable& samples) : samples_(samples) {}
  HRESULT BuildFrameList(uint64_t* count) override;
  HRESULT GetFrameInfo(int64_t index, MP4FrameInfo* info) override;

 private:
  const CMP4SamplesTable& samples_;
  std::vector<MP4FrameInfo> frames_;
};

}  // namespace mp4demux
