#pragma once
// The track parser: reads a file's top-level boxes through the upstream
// reader, keeps the movie box, builds the sample index with the kind of
// every video sample, and decides which tracks get an output pin and with
// what media type. Runs once per input connection; the records stay valid
// until the next Parse or Reset.

#include <cstdint>
#include <memory>
#include <vector>

#include "mp4demux/boxes/mp4_base_stream.h"
#include "mp4demux/boxes/mp4_movie_atom.h"
#include "mp4demux/mp4_output_track.h"
#include "mp4demux/mp4_samples_table.h"

struct IAsyncReader;

namespace mp4demux {

struct tagMP4DemuxerParams;

class CMP4Parser {
 public:
  CMP4Parser();
  CMP4Parser(const CMP4Parser&) = delete;
  CMP4Parser& operator=(const CMP4Parser&) = delete;
  virtual ~CMP4Parser();

  // S_OK when at least one track gets a pin; E_NOTIMPL when none does;
  // one of the refusals of mp4_refusals.h for a file cut short or one whose
  // samples are all in movie fragments; E_FAIL for a reader that does not
  // hold the whole file, a file without a movie box or with a box that
  // cannot be read. The parameter record, when given, receives the values
  // of the tracks that get pins.
  HRESULT Parse(IAsyncReader* reader, tagMP4DemuxerParams* params = nullptr);
  void Reset();
  // The byte stream rewinds and the index cursor returns to the first entry.
  void Rewind();

  CMP4MovieAtom* GetMovie() const { return movie_.get(); }
  CMP4SamplesTable& GetSamplesTable() { return table_; }
  const CMP4SamplesTable& GetSamplesTable() const { return table_; }
  const std::vector<MP4OutputTrack>& GetOutputTracks() const { return outputs_; }

  MP4SampleRecord* GetFirstRecord() const { return table_.GetFirstRecord(); }
  MP4SampleRecord* GetCurrentRecord() const { return table_.GetCurrentRecord(); }
  MP4SampleRecord* GetNextRecord() { return table_.GetNextRecord(); }
  HRESULT GetDistanceToNextSample(uint64_t position, uint32_t* distance) const {
    return table_.GetDistanceToNextSample(position, distance);
  }
  // The decoder configuration of the track (for an 'h264' description the
  // parameter sets in start-code form); 0 when no track has the ID.
  uint32_t GetDecoderConfig(int32_t trackID, const uint8_t** data) const;
  bool IsSyncSample(int32_t trackID, uint64_t number) const;

  // The file's duration in 100 ns: until its last shown sample ends.
  int64_t GetDuration() const { return duration_; }
  // The frame duration in 100 ns the last video pin set (seeking by frames).
  double GetFrameDuration() const { return frameDuration_; }
  uint64_t GetMovieOffset() const { return moovOffset_; }
  uint64_t GetMediaDataOffset() const { return mdatOffset_; }
  // The movie fragments ('moof' boxes) of a file whose movie box holds
  // samples too: only the movie box's samples are delivered.
  uint32_t GetUnreadFragments() const { return fragments_; }

 private:
  HRESULT ReadTopLevelBox();
  // A top-level box that could not be read: MP4_E_MOVIE_CUT when it was
  // the movie box and claimed bytes past the end, MP4_E_FILE_CUT when one
  // claimed bytes past the end and the sample tables do too,
  // MP4_E_NO_MOVIE when the file ended in its media data before any movie
  // box, else E_FAIL.
  HRESULT RefuseUnreadBox();
  HRESULT BuildIndex();
  // *end: raised to when the track's last shown sample ends (seconds).
  HRESULT IndexTrack(CMP4TrackAtom& track, uint64_t total, double* end);
  // The place each sample of a video track (in decoding order) is shown
  // at; *asDecoded: whether that is the order a decoder shows them in, not
  // a guess (H.264 whose order counts could not all be read).
  std::vector<size_t> ShownPlacesOf(const CMP4TrackAtom& track, const MP4SampleDescription& description,
                                    int32_t nalLengthSize, const std::vector<MP4SampleRecord*>& samples,
                                    bool* asDecoded);
  // Whether an MPEG-4 Visual track stores its B-VOPs packed behind their
  // references.
  bool IsPacked(const std::vector<MP4SampleRecord*>& samples);
  // Sets `packedB` of the sync samples of a packed track that hold a B-VOP.
  void MarkPackedLeadingB(const std::vector<MP4SampleRecord*>& samples);
  // MPEG-4 Visual: sets `unshown` of the samples whose B-VOP its decoder
  // shows nothing for (after `packedB` is set).
  void MarkUnshownBVops(const std::vector<MP4SampleRecord*>& samples);
  // Packed: a reference with a B-VOP behind it shows that B-VOP at its
  // place, and the placeholder after them shows the reference. Returns the
  // place each sample is shown at.
  std::vector<size_t> PackedShownPlaces(const std::vector<MP4SampleRecord*>& samples);
  bool IsPlaceholder(const MP4SampleRecord& r);
  HRESULT CreateOutputs(tagMP4DemuxerParams* params);
  bool FetchSample(uint64_t offset, uint32_t position, uint32_t length, uint8_t* destination);

  CMP4BaseStream stream_;
  std::unique_ptr<CMP4MovieAtom> movie_;
  CMP4SamplesTable table_;
  std::vector<MP4SampleRecord> records_;
  std::vector<MP4OutputTrack> outputs_;
  uint64_t mdatOffset_ = 0;
  uint64_t moovOffset_ = 0;
  uint64_t fileSize_ = 0;
  bool boxPastEnd_ = false;  // a top-level box claimed more bytes than the file holds
  bool mediaDataPastEnd_ = false;  // that box was the media data of a file that named its type
  bool fileType_ = false;          // a 'ftyp' box was read
  bool movieCut_ = false;          // that box was the movie box
  uint32_t fragments_ = 0;         // 'moof' boxes seen
  int64_t duration_ = 0;
  double presentationEnd_ = 0;  // seconds
  double frameDuration_ = 20'000'000.0;
};

}  // namespace mp4demux
