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
// Pictures are listed in file order with the display numbers and times the
// AVI splitter gives them: the empty chunks of dropped frames in the slots
// it gives them, those that hold no slot left out, a packed reference shown
// after the last chunk's place listed last with the chunk that brings it.

#include <cstdint>
#include <vector>

#include "mainprog/backend/frame_index_source.h"
#include "outside/avifile/avi_file.h"

class CAviFrameSource final : public CFrameIndexSource {
 public:
  // E_FAIL for a file that is no AVI or has no video stream.
  HRESULT Open(const std::string& fileName, int64_t mediaFileSize) override;
  HRESULT OpenIndexFile(const std::string& indexFile, std::string* mediaFile) override;
  bool GivesDisplayNumbers() const override { return true; }

 protected:
  int64_t ReadOffset(int32_t i) override;
  int32_t ReadFrameType(int32_t i) override;
  int32_t ReadNumber(int32_t i) override { return int32_t(listed_[size_t(i)].number); }
  int64_t ReadSize(int32_t i) override;
  int64_t ReadTime(int32_t i) override;

 private:
  // Points sample_ at sample i in the window, reading the window from its
  // offset on when it does not hold it; false when its format or the read
  // fails.
  bool ReadSample(int32_t i);
  // A picture place: the sample that brings it and its display number.
  struct Listed {
    size_t sample = 0;
    uint32_t number = 0;
  };
  size_t SampleOf(int32_t i) const { return listed_[size_t(i)].sample; }

  avifile::AviFile avi_;
  size_t stream_ = 0;
  bool mpeg12_ = false;  // MPEG-1/2 video, else typed as MPEG-4 Part 2
  std::vector<Listed> listed_;
  std::vector<uint8_t> window_;
  int64_t windowStart_ = 0;
  size_t windowSize_ = 0;  // bytes of window_ read
  const uint8_t* sample_ = nullptr;
  size_t sampleSize_ = 0;
  int32_t sampleIndex_ = -1;  // which sample sample_ points at
};

// The picture type of one MPEG-4 Part 2 sample from its first VOP header
// (GOV and other headers before it are passed over): 0 I, 1 for P and S
// (GMC pictures are predicted like P pictures), 2 B. A not-coded VOP (the
// placeholder of a packed bitstream) has the type of the reference it
// stands for, so it is typed as that picture. 2 ("B or not determined")
// when the sample holds no VOP, as a one-byte N-VOP placeholder or another
// codec's picture.
int32_t Mpeg4SampleType(const uint8_t* data, size_t size);
// The same of one MPEG-1/2 sample from its first picture header: 0 I, 1 P,
// 2 B; 2 also when it holds none or a D picture (nothing refers to one).
int32_t Mpeg12SampleType(const uint8_t* data, size_t size);
