#pragma once
// Every stream cursor of the filter, in the order the pins were made, and
// the walks a seek makes over them: find every stream's start, restart the
// reading where the earliest one needs it, and, once the reading is about
// to resume, hand every stream its new state.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "mp4demux/seek/mp4_seek_position.h"
#include "platform/com/hresult.h"
#include "platform/com/reference_time.h"

namespace mp4demux {

class CMP4SamplesTable;
class CStreamInfoBase;
struct MP4StreamCursor;

class CStreamInfoCollector {
 public:
  // The cursor stays owned by its pin; it must be removed (Clear) before
  // it goes.
  void Add(CStreamInfoBase* cursor);
  void Clear() { cursors_.clear(); }
  CStreamInfoBase* Find(int32_t trackID) const;
  size_t Count() const { return cursors_.size(); }
  CStreamInfoBase* At(size_t index) const { return index < cursors_.size() ? cursors_[index] : nullptr; }
  // What the delivery walks with.
  std::vector<MP4StreamCursor*> Cursors() const;

  void ResetAll();
  // On every cursor whose pin is connected; the first failure is returned
  // after all were asked.
  HRESULT FindSeekPositions(const CMP4SamplesTable& table, const CSeekPosition& position);
  // Restarts the reading for the connected cursor that needs the smallest
  // file offset; S_FALSE when no pin is connected.
  HRESULT StartEarliest();
  void SetRate(float rate);
  // The presentation time (seconds) of the picture the last seek found for
  // the first connected video stream; none without one.
  std::optional<double> VideoSeekTarget() const;
  // The pictures frame positions count: those of the first connected video
  // stream, else of the first video stream; none without video.
  std::optional<int64_t> VideoPictures() const;
  // Run by the pull reader before it reads from a new start position: the
  // index cursor goes to the start sample of the connected stream that
  // starts earliest in the file, and every connected cursor applies its
  // seek.
  void SeekUpdateState(CMP4SamplesTable& table);

  // Written by the parse and the pin creation; read by the seek manager.
  REFERENCE_TIME duration = 0;           // 100 ns
  double frameDuration = 20'000'000.0;   // 100 ns

 private:
  std::vector<CStreamInfoBase*> cursors_;
};

}  // namespace mp4demux
