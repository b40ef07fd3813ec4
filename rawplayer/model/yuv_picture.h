#pragma once
// The picture document: the source file with its current frame, the
// reference file paired with it, the difference picture and the statistics.

#include <cstdint>
#include <string>
#include <vector>

#include "rawplayer/model/frame_diff.h"
#include "rawplayer/model/picture_file.h"
#include "rawplayer/model/statistics.h"

class CYuvPicture {
 public:
  // Opens a source after closing everything open. On failure *message holds
  // the text to show (empty when nothing is to be shown).
  bool Open(const std::string& path, const RawGeometryProvider& rawGeometry, std::string* message);
  void Close();

  // Opens the reference for the open source: a header file must have the
  // source's geometry, a raw file is read with it.
  bool OpenOriginal(const std::string& path, std::string* message);
  void CloseOriginal();

  // Reads source frame n and its reference frame, then builds the
  // difference and measures the pair when the reference has that frame.
  void ReadFrame(int n);
  void Refresh() { ReadFrame(current_); }
  // Builds the difference picture of the frames in memory again (after
  // the difference mode changed); measures nothing.
  void RebuildDifference();

  // Moves the reference by one frame, within the reference's frames.
  bool IncrementOffset();
  bool DecrementOffset();

  bool IsOpen() const { return source_.IsOpen(); }
  bool OriginalOpen() const { return original_.IsOpen(); }
  const PictureFile& Source() const { return source_; }
  const PictureFile& Original() const { return original_; }
  int CurrentFrame() const { return current_; }
  int FrameOffset() const { return offset_; }
  // False while the current source frame has no reference frame: the
  // difference picture is then black and nothing was measured.
  bool HasReferenceFrame() const { return hasReferenceFrame_; }

  const std::vector<uint8_t>& SourcePicture() const { return sourcePicture_; }
  const std::vector<uint8_t>& OriginalPicture() const { return originalPicture_; }
  const std::vector<uint8_t>& DifferencePicture() const { return differencePicture_; }

  // What the statistics log's header names.
  StatLogSources LogSources() const;

  CStatistics statistics;
  CFrameDiff diff;

 private:
  PictureFile source_;
  PictureFile original_;
  int current_ = 0;
  int offset_ = 0;
  bool hasReferenceFrame_ = false;
  std::vector<uint8_t> sourcePicture_;
  std::vector<uint8_t> originalPicture_;
  std::vector<uint8_t> differencePicture_;
};

// The message shown when a reference file cannot be opened.
std::string CantOpenOriginalMessage(const std::string& path);
