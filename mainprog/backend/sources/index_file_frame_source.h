#pragma once
// The pictures of an MPEG stream as its index file lists them, read through
// the index reader component (loaded from the program's dll folder). Only a
// file laid out as an index is handed to the reader.

#include <string>
#include <vector>

#include "indexreader/mix_reader_if.h"
#include "mainprog/backend/frame_index_source.h"
#include "mainprog/backend/navigator_ports.h"
#include "platform/com/com_ptr.h"

// Holds an index reader opened on one index file while a source picks the
// index it lists.
class CIndexReaderLoader {
 public:
  // E_FAIL when the reader cannot be loaded or the file is no index;
  // otherwise the answer of reading the media file name.
  HRESULT Load(const std::string& indexFile);
  const std::string& GetMediaFileName() const { return mediaFile_; }
  // The first index with picture entries, or null.
  ComPtr<IMediaIndex> ChooseIndex();

 private:
  ComPtr<IMIxReader2> reader_;
  std::string mediaFile_;
};

class CIndexFileFrameSource final : public CFrameIndexSource {
 public:
  HRESULT Open(const std::string& indexFile, int64_t mediaFileSize) override;
  HRESULT OpenIndexFile(const std::string& indexFile, std::string* mediaFile) override;

  // The chosen index, which the graph's MPEG demultiplexer seeks with.
  IMediaIndex* Index() const { return index_.Get(); }

  // Reads the media file for each picture's own bytes and, in a multiplex,
  // its time stamp (picture_measures.h): from then on sizes and times are
  // the stream's, sample times stay the index's. A file that cannot be
  // read keeps the index's. Call after Open.
  HRESULT MeasurePictures(const std::string& mediaFile, ProgressSink* progress);

  // The stream is MPEG-4 Part 2 (or H.263): its entries without a letter
  // ("0") are S-VOPs, predicted from the picture before them as P pictures
  // are (or H.263 PB frames), so they are typed P.
  void SetLetterlessEntriesPredicted(bool predicted) {
    letterlessPredicted_ = predicted;
    recent_[0] = recent_[1] = Entry();
  }

 protected:
  int64_t ReadOffset(int32_t i) override;
  int32_t ReadFrameType(int32_t i) override;
  int32_t ReadNumber(int32_t i) override;
  int64_t ReadSize(int32_t i) override;
  int64_t ReadTime(int32_t i) override;
  int64_t ReadSampleTime(int32_t i) override;

 private:
  struct Entry {
    int32_t index = -1;  // which entry this is
    int64_t offset = 0;
    int64_t time = 0;
    int32_t number = 0;
    int32_t type = 0;
  };
  // Entry i through the index. A list is read in order and a picture's size
  // needs the next entry too, so the last two read are kept.
  const Entry& EntryAt(int32_t i);

  ComPtr<IMediaIndex> index_;
  bool letterlessPredicted_ = false;
  Entry recent_[2];
  // From MeasurePictures: sizes (0 where no picture matched) and times.
  std::vector<int64_t> sizes_;
  std::vector<int64_t> times_;
};

inline constexpr const char* kIndexReaderComponent = "\\dll\\Morvale.dll";
