#pragma once
// CFrameIndexSource: the read-only list of one video stream's pictures the
// navigator builds its frame list from (an index file, the MP4
// demultiplexer, an AVI file). Every getter answers 0 while the source is
// not open, for an index outside the list, or when the underlying query
// fails; sources implement the Read* operations for valid indexes only.

#include <cstdint>
#include <string>

#include "platform/com/hresult.h"

class CFrameIndexSource {
 public:
  virtual ~CFrameIndexSource() = default;

  virtual HRESULT Open(const std::string& fileName, int64_t mediaFileSize) = 0;
  // The media file an index file describes; only index-file sources know.
  virtual HRESULT OpenIndexFile(const std::string& indexFile, std::string* mediaFile) = 0;

  int64_t GetOffset(int32_t i) { return Valid(i) ? ReadOffset(i) : 0; }
  int32_t GetFrameType(int32_t i) { return Valid(i) ? ReadFrameType(i) : 0; }  // 0 I, 1 P, 2 B, 3 unknown
  int32_t GetNumber(int32_t i) { return Valid(i) ? ReadNumber(i) : 0; }       // display order
  int64_t GetSize(int32_t i) { return Valid(i) ? ReadSize(i) : 0; }           // bytes
  int64_t GetTime(int32_t i) { return Valid(i) ? ReadTime(i) : 0; }           // 100 ns units
  // The picture's time on the demultiplexer's time line (which its samples
  // are stamped on); the time itself unless the source knows better.
  int64_t GetSampleTime(int32_t i) { return Valid(i) ? ReadSampleTime(i) : 0; }

  // Whether the first pictures listed are decoded from an intra picture
  // the list leaves out (one an MP4 cut keeps only to decode from): they
  // are shown then, not only from the first intra picture listed on.
  bool DecodesFromBeforeTheList() { return opened_ && count_ > 0 && ReadDecodesFromBeforeTheList(); }

  int32_t GetFrameCount() const { return opened_ ? count_ : 0; }
  // An AVI source that gives each picture its display number and the time
  // of its display slot itself; otherwise its pictures are renumbered from
  // decoding order by their types and take the times of those numbers.
  virtual bool GivesDisplayNumbers() const { return false; }
  bool IsOpen() const { return opened_; }
  const std::string& StreamText() const { return streamText_; }
  const std::string& FileName() const { return fileName_; }
  int64_t MediaFileSize() const { return mediaFileSize_; }

 protected:
  virtual int64_t ReadOffset(int32_t i) = 0;
  virtual int32_t ReadFrameType(int32_t i) = 0;
  virtual int32_t ReadNumber(int32_t i) = 0;
  virtual int64_t ReadSize(int32_t i) = 0;
  virtual int64_t ReadTime(int32_t i) = 0;
  virtual int64_t ReadSampleTime(int32_t i) { return ReadTime(i); }
  virtual bool ReadDecodesFromBeforeTheList() { return false; }

  // For Open: what it found.
  void SetOpened(int32_t count, const std::string& fileName, int64_t mediaFileSize) {
    count_ = count < 0 ? 0 : count;
    fileName_ = fileName;
    mediaFileSize_ = mediaFileSize;
    opened_ = true;
  }
  void SetStreamText(const std::string& text) { streamText_ = text; }

 private:
  bool Valid(int32_t i) const { return opened_ && i >= 0 && i < count_; }

  int32_t count_ = 0;
  std::string streamText_;
  std::string fileName_;
  int64_t mediaFileSize_ = 0;
  bool opened_ = false;
};
