#pragma once
// What an MPEG multiplex says of each picture of its first video stream,
// read as the MPEG demultiplexer reads it: the bytes it delivers for the
// picture (its own coded bytes with the headers that lead it, no packet
// headers, no other stream's bytes) and the time stamp of the PES packet
// it starts in. The index lists neither: its sizes would be distances
// between packet offsets (0 for pictures that share a packet) and its times
// are counted from picture durations, blind to pictures the stream lost.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/hresult.h"

struct PictureMeasure {
  int64_t entryOffset = 0;     // the offset the index gives the picture
  int64_t bytes = 0;           // what the demultiplexer delivers for it
  std::optional<int64_t> pts;  // 90 kHz, 33 bits as coded
};

struct PictureMeasures {
  bool multiplex = false;  // an elementary stream carries no time stamps
  std::vector<PictureMeasure> pictures;  // in the file's order
};

// Reads `mediaFile` from start to end; `progress` hears whole percentages.
// E_FAIL for a file the demultiplexer does not take. An elementary stream
// is not read: the index's distances are its pictures' sizes already.
HRESULT MeasurePictures(const std::string& mediaFile, PictureMeasures* measures,
                        const std::function<void(int percent)>& progress);

// The index entries' sizes and times from the measures. `offsets` and
// `times` are the entries' own, in the index's (coding) order; a picture is
// matched to the entry its offset names, as the demultiplexer matches them
// when it seeks. Sizes of entries no picture matched stay 0. Times keep the
// index's spacing between time stamps and follow the stamps where a stream
// has them (a gap where pictures were lost, a jump backwards taken for a
// break that the times step over); the picture shown first is at 0.
struct EntryMeasures {
  std::vector<int64_t> sizes;
  std::vector<int64_t> times;  // empty when the stream has no time stamps
};
EntryMeasures MatchMeasures(const PictureMeasures& measures, const std::vector<int64_t>& offsets,
                            const std::vector<int64_t>& times);
