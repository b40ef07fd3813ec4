#pragma once
// The list of a file's video frames for the main program: for each video
// sample its number, its place in display order, the I-frames before it,
// its presentation time, type, size and file offset, without playing the
// file.
//
// The list holds the pictures a decoder shows: a sample before the start
// its track's edit list sets is delivered to be decoded, but not listed.
// Its I-frames still count in "I-frames before": the first pictures listed
// are decoded from them.
//
// The list holds one video track, the one the delivery sends (the samples
// of other video tracks, with or without pins of their own, would make
// every frame number after the first wrong).
//
// The list walks the sample index with an iterator of its own: the
// delivery's cursor is never moved, so a repeated call gives the same list
// and a call while the file is delivered disturbs nothing.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/unknown.h"

namespace mp4demux {

class CMP4SamplesTable;

#pragma pack(push, 4)
// The record layout shared with the main program (little-endian, 40 bytes).
struct MP4FrameInfo {
  int32_t sampleNumber;   // within the video track, from 1
  int32_t displayNumber;  // 1-based position in display order (time, then decode order)
  int32_t iFramesBefore;  // I-frames decoded before it, those the edits leave out included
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

// The frame list as the main program reaches it on the demultiplexer.
struct IMP4Analyzer : IUnknown {
  static constexpr IID iid = MakeGuid("{DD96694F-C1A5-4A83-A521-AF6F7F6ED3B8}");
  // Rebuilds the list; count = the number of records (one per video sample
  // the delivery would send and a decoder would show). S_OK.
  virtual HRESULT BuildFrameList(uint64_t* count) = 0;
  // E_FAIL for an index outside the list.
  virtual HRESULT GetFrameInfo(int64_t index, MP4FrameInfo* info) = 0;

 protected:
  ~IMP4Analyzer() = default;
};
constexpr IID IID_IMP4Analyzer = IMP4Analyzer::iid;

// The number of records a frame list of this track holds.
int64_t CountListedFrames(const CMP4SamplesTable& samples, int32_t trackID);

class CMP4FrameList {
 public:
  explicit CMP4FrameList(const CMP4SamplesTable& samples) : samples_(samples) {}
  // The video track the next BuildFrameList lists: the one whose samples
  // the delivery sends. Until one is chosen, the first video track in the
  // file; a track without video samples gives an empty list.
  void SelectTrack(int32_t trackID) { track_ = trackID; }
  // See IMP4Analyzer.
  HRESULT BuildFrameList(uint64_t* count);
  HRESULT GetFrameInfo(int64_t index, MP4FrameInfo* info);

 private:
  const CMP4SamplesTable& samples_;
  std::optional<int32_t> track_;
  std::vector<MP4FrameInfo> frames_;
};

}  // namespace mp4demux
