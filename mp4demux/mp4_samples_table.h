#pragma once
// The index of every sample of the indexed tracks of one file, in file
// order. Filled once per parse, walked by the delivery with a cursor,
// searched by time and by sample number when seeking.

#include <cstdint>
#include <map>

#include "mp4demux/mp4_sample_record.h"
#include "platform/com/hresult.h"

namespace mp4demux {

class CMP4MovieAtom;

class CMP4SamplesTable {
 public:
  using SampleMap = std::map<uint64_t, MP4SampleRecord*>;
  using Position = SampleMap::const_iterator;

  virtual ~CMP4SamplesTable() = default;

  HRESULT SetMovie(CMP4MovieAtom* movie);
  void Clear();
  // Numbers a record of number -1, mends a negative duration to 1 s, and
  // indexes the record unless its offset is taken (it still counts).
  HRESULT AddSample(MP4SampleRecord* record);
  // Flags each record that overlaps the next one in the file; the last
  // record is never flagged.
  void MarkSkippedSamples();

  int32_t GetTrackSampleCount(int32_t trackID) const;
  uint64_t GetFirstSampleOffset(int32_t trackID) const;
  // Sum of the durations of the track's indexed records, in seconds; a sum
  // not below the longest duration so far becomes the longest.
  double GetTrackDuration(int32_t trackID);
  uint64_t GetTrackSize(int32_t trackID) const;
  double GetLongestDuration() const { return longestDuration_; }
  void SetLongestDuration(double seconds) { longestDuration_ = seconds; }

  // The first record of the track whose presentation window holds the time
  // (seconds); End() when none. Video and sound windows are shifted by a
  // sixth of a duration so a time just before a sample finds it.
  Position FindSampleByTime(int32_t trackID, double seconds) const;
  // Through the movie's sample table; End() when not indexed.
  Position FindSampleByNumber(int32_t trackID, int64_t number) const;
  HRESULT SetCurrentSample(int32_t trackID, int64_t number);
  // Bytes from position to the first record at or after it, starting at the
  // cursor; E_OUTOFMEMORY past the last record.
  HRESULT GetDistanceToNextSample(uint64_t position, uint32_t* distance) const;

  MP4SampleRecord* GetFirstRecord() const;
  MP4SampleRecord* GetCurrentRecord() const;
  // Advances the cursor over flagged records; null at the end (the call at
  // the end steps the cursor back to the last record).
  MP4SampleRecord* GetNextRecord();
  void ResetCursor() { cursor_ = samples_.begin(); }

  Position End() const { return samples_.end(); }
  const SampleMap& GetSamples() const { return samples_; }

 private:
  SampleMap samples_;
  Position cursor_ = samples_.end();
  std::map<int32_t, int32_t> counts_;  // records added per track, minus 1
  double longestDuration_ = 0;
  CMP4MovieAtom* movie_ = nullptr;
};

}  // namespace mp4demux
