#pragma once
// Where file bytes become media samples. Each newly arrived stretch of the
// file goes through Dispatch, which walks the sample index from its cursor
// in file order and hands every sample lying wholly in the bytes at hand
// to its stream's output with its time stamps, after what the format needs
// in front of it: the decoder configuration before sync samples of MPEG-4
// Visual (those without a layer header of their own) and H.264, start codes in place of H.264 NAL lengths, and an ADTS
// header before each AAC frame when asked for. It reports how many bytes
// it has used so the input buffer can free them.
//
// The delivery keeps no state between calls: progress lives in the index
// cursor and the stream cursors, which a seek sets.

#include <cstdint>
#include <vector>

#include "mp4demux/mp4_stream_cursor.h"

namespace mp4demux {

class CMP4Parser;
struct MP4SampleRecord;
struct tagMP4DemuxerParams;

class CDataDispatcher {
 public:
  // `params` may be null (no ADTS headers).
  CDataDispatcher(CMP4Parser& parser, const tagMP4DemuxerParams* params) : parser_(parser), params_(params) {}

  // The cursors of the streams that have pins; a track without one has its
  // samples passed over.
  void SetStreams(std::vector<MP4StreamCursor*> streams) { streams_ = std::move(streams); }

  // `data` holds the `size` bytes of the file from `position` on; a sample
  // that ends past them waits for the next call, which must begin with
  // the bytes not reported used. The bytes of H.264 samples are rewritten
  // in place. The result is the last sample's delivery result, S_OK when
  // the walk stopped for more data or at the end.
  HRESULT Dispatch(uint64_t position, uint8_t* data, uint32_t size, uint32_t* used);

  // A stream reached its stop sample: the reading is to end.
  bool EndReached() const { return endReached_; }
  void ClearEndReached() { endReached_ = false; }

 private:
  MP4StreamCursor* StreamOf(int32_t trackID) const;
  HRESULT DeliverSample(const MP4SampleRecord& r, MP4StreamCursor& s, uint8_t* data);
  void SendHeaders(const MP4SampleRecord& r, MP4StreamCursor& s, const uint8_t* data, REFERENCE_TIME start,
                   REFERENCE_TIME stop);

  CMP4Parser& parser_;
  const tagMP4DemuxerParams* params_;
  std::vector<MP4StreamCursor*> streams_;
  std::vector<uint8_t> copy_;
  bool endReached_ = false;
};

}  // namespace mp4demux
