#pragma once
// The number and time formats of Pelisk's texts, and the texts themselves:
// the statistics file, the current picture's statistics and the file
// information, built from plain records so they can be checked alone.

#include <cstdint>
#include <string>
#include <vector>

#include "mainprog/backend/frame_list.h"
#include "mainprog/backend/frame_records.h"
#include "mainprog/backend/text_file.h"

// "hh:mm:ss.mmm" of a time in 100 ns units; hours are not limited to two digits.
std::string FormatReferenceTime(int64_t time);
// Decimal digits in groups of three separated by a blank ("1 234 567"); a
// negative value is "-" and its grouped magnitude.
std::string FormatGroupedInt(int32_t value);
// "0x" and the 16 lower-case hexadecimal digits of a 64-bit offset.
std::string FormatHex64(int64_t value);
std::string FormatGrouped(int64_t value, int64_t divisor = 1'000'000'000'000'000'000);
// The label, blanks up to `width` for the value (at most 49), the value.
std::string PadValue(const std::string& label, const std::string& value, int width);

// The statistics file's text: the media path, an empty line, the header of
// the columns chosen by `flags` (num, type, offset, time, size) and one line
// per record, every field followed by the delimiter.
std::string StatisticsCsv(const std::string& mediaPath, const std::vector<FrameEntry>& records, bool semicolons,
                          uint32_t flags);
// The same text handed to `write` in pieces; false once a write failed.
bool WriteStatisticsCsv(const std::string& mediaPath, const std::vector<FrameEntry>& records, bool semicolons,
                        uint32_t flags, const TextPieceWriter& write);

// The current picture's statistics, or "incorrect frame info" when no view
// filled them.
std::string PictureStatisticsText(const FrameStatistics& stats);

struct FileInfo {
  int32_t kind = kStreamNone;
  StreamDescription description;
  FrameFigures figures;
  int32_t frameCount = 0;
  int64_t mediaFileSize = 0;
  double estimatedFrameRate = 0;
  bool internalMode = false;
  std::string mediaPath;
};
std::string FileInfoText(const FileInfo& info);
