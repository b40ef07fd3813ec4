#pragma once
// CAviFrameSource: the pictures of an AVI file's first video stream, from
// the file's own index. Each picture is read to type it by its first VOP,
// or by its first picture header in MPEG-1/2 video (a stream whose first
// picture opens with a sequence header, as the AVI splitter tells it).
// Pictures are read through a window of many pictures, as a frame list
// reads them in file order; the window grows to the largest picture (the
// index gives the size, the file bounds it), whatever the format's
// biSizeImage says.
//
// MPEG-4 Part 2 and MPEG-1/2 video are listed as the AVI splitter places
// them: one picture per chunk that shows one, in chunk order, at the place
// (the frame the splitter seeks to, and its time) the splitter gives it,
// numbered in display order by the pictures shown, so that picture N is
// the N-th picture FFmpeg shows. Empty chunks (dropped frames, the
// encoder's delay in a packed bitstream) show none, nor do the B pictures
// without a past reference at the start of a cut copy. In a packed bitstream
// the picture shown at a chunk's place is the B-VOP packed behind the
// reference in it, and at the placeholder's place that reference: each is
// typed, sized and placed by its own bytes. H.264 and H.263 chunks, which
// the splitter keeps in decoding order, are typed and numbered by their own
// bitstream, and placed in the slot the decoder shows each picture in;
// empty chunks show none there too. Other codecs keep one picture per
// chunk, numbered in chunk order.

#include <cstdint>
#include <vector>

#include "mainprog/backend/frame_index_source.h"
#include "outside/avifile/avi_file.h"

namespace avisplitter {
struct AviTrack;
}

class CAviFrameSource final : public CFrameIndexSource {
 public:
  // E_FAIL for a file that is no AVI or has no video stream.
  HRESULT Open(const std::string& fileName, int64_t mediaFileSize) override;
  HRESULT OpenIndexFile(const std::string& indexFile, std::string* mediaFile) override;
  bool NumbersItsPictures() const override { return true; }

 protected:
  int64_t ReadOffset(int32_t i) override { return rows_[size_t(i)].offset; }
  int32_t ReadFrameType(int32_t i) override { return rows_[size_t(i)].type; }
  int32_t ReadNumber(int32_t i) override { return rows_[size_t(i)].number; }
  int32_t ReadSeekFrame(int32_t i) override { return rows_[size_t(i)].frame; }
  int64_t ReadSize(int32_t i) override { return rows_[size_t(i)].size; }
  int64_t ReadTime(int32_t i) override { return rows_[size_t(i)].time; }

 private:
  struct Row {
    int64_t offset = 0;
    int64_t size = 0;
    int64_t time = 0;
    int32_t type = 0;
    int32_t number = 0;
    int32_t frame = 0;
  };
  // The rows of a stream the splitter places by its pictures' types.
  void ListPlacedPictures(const avisplitter::AviTrack& track, bool mpeg12);
  // The rows of H.264 or H.263 video: one per chunk that holds a picture,
  // typed by its bitstream, numbered in display order and placed in the
  // frame slot the decoder shows it in. False for other codecs.
  bool ListCodedPictures();
  // One row per chunk, in chunk order.
  void ListChunks();
  // Points sample_ at sample i in the window, reading the window from its
  // offset on when it does not hold it; false when its format or the read
  // fails.
  bool ReadSample(size_t i);
  int64_t SlotTime(uint64_t slot) const;

  avifile::AviFile avi_;
  size_t stream_ = 0;
  std::vector<Row> rows_;
  std::vector<uint8_t> window_;
  int64_t windowStart_ = 0;
  size_t windowSize_ = 0;  // bytes of window_ read
  const uint8_t* sample_ = nullptr;
  size_t sampleSize_ = 0;
  int64_t sampleIndex_ = -1;  // which sample sample_ points at
};

// The picture type of one MPEG-4 Part 2 sample from its first VOP header
// (GOV and other headers before it are passed over): 0 I, 1 for P and S
// (GMC pictures are predicted like P pictures), 2 B. A not-coded VOP is
// typed by its coding type. 2 ("B or not determined") when the sample holds
// no VOP, as another codec's picture.
int32_t Mpeg4SampleType(const uint8_t* data, size_t size);
// The same of one MPEG-1/2 sample from its first picture header: 0 I, 1 P,
// 2 B; 2 also when it holds none or a D picture (nothing refers to one).
int32_t Mpeg12SampleType(const uint8_t* data, size_t size);
