/*
 * Turns times, sizes and picture records into the text shown or saved for a media file. The small
 * formatters come first; the two reports, PictureStatisticsText and FileInfoText, build their
 * lines by passing formatted values through PadValue. The CSV export takes another path:
 * WriteStatisticsCsv has PutRow fill a local buffer and hands it piece by piece to the caller's
 * writer, and StatisticsCsv collects those pieces into one string. No state is kept between calls.
 */
#include "mainprog/backend/statistics_texts.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <algorithm>
#include <iterator>

// Time is in units of 100 ns, 10,000,000 to the second. 37,234,560,000 is 3723.456 seconds and
// gives "01:02:03.456". Negative times show as zero, and what is below a millisecond is cut off,
// not rounded.
std::string FormatReferenceTime(int64_t time) {
  const uint64_t t = time < 0 ? 0 : static_cast<uint64_t>(time);
  const uint64_t hours = t / 36'000'000'000ULL, rest = t % 36'000'000'000ULL;
  return fmt::sprintf("%.2llu:%.2llu:%.2llu.%.3llu", hours, rest / 600'000'000ULL, rest % 600'000'000ULL / 10'000'000ULL,
                      rest % 10'000'000ULL / 10'000ULL);
}

std::string FormatHex64(int64_t value) {
  return fmt::format("0x{:016x}", static_cast<uint64_t>(value));
}

// Writes the value in groups of three digits, the divisor being the weight of the first group
// tried. It should be a power of 1000, so that the steps down end at 1. With 1,000,000,000 the
// value 1234567 gives quotients 0, 1, 234 and 567: the leading 0 is skipped and the text is "1 234
// 567". A value of 1000 divisors or more gets a wider first group.
std::string FormatGrouped(int64_t value, int64_t divisor) {
  if (value < 0) {
    // The magnitude of the most negative value does not fit in int64.
    const uint64_t magnitude = static_cast<uint64_t>(-(value + 1)) + 1;
    // Only the most negative value gets here; its magnitude could not be cast back to int64 for
    // the call below.
    if (magnitude > static_cast<uint64_t>(INT64_MAX)) return "-9 223 372 036 854 775 808";
    return "-" + FormatGrouped(static_cast<int64_t>(magnitude), divisor);
  }
  uint64_t rest = static_cast<uint64_t>(value);
  uint64_t d = divisor > 0 ? static_cast<uint64_t>(divisor) : 1;
  std::string text;
  bool started = false;
  for (;; d /= 1000) {
    const uint64_t quotient = rest / d;
    rest %= d;
    // Groups after the first keep their zeros, so 1000005 reads "1 000 005" and not "1 0 5".
    if (started)
      text += fmt::sprintf(" %03llu", quotient);
    else if (quotient != 0 || d == 1) {  // the last group is written even when 0
      text += fmt::sprintf("% 3llu", quotient);
      started = true;
    }
    if (d < 1000) break;
  }
  // Removes the padding of the first group. A digit is present even for 0, so the search finds
  // one.
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

// An int32 stays below 2,147,483,648, so starting at the thousand millions covers its whole range.
std::string FormatGroupedInt(int32_t value) { return FormatGrouped(value, 1'000'000'000); }

// Right-aligns the value in `width` characters counted after the label: "1 234" in 12 gets 7
// blanks. A longer value is kept whole and pushes the line out, and no more than 49 blanks are put
// in.
std::string PadValue(const std::string& label, const std::string& value, int width) {
  const int blanks = std::min(49, width - static_cast<int>(value.size()));
  return label + std::string(blanks > 0 ? static_cast<size_t>(blanks) : 0, ' ') + value;
}

namespace {

// The statistics file is millions of lines for a day of pictures: its rows are
// written by hand into a reused buffer rather than formatted one field at a time.
char* PutDecimal(char* out, uint64_t value, int minDigits = 1) {
  // The largest 64-bit value has 20 digits; minDigits must not exceed that either. Digits are
  // gathered lowest first and copied out backwards, so 7 with two digits is held as 7, 0 and
  // written "07".
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n < minDigits) digits[n++] = '0';
  while (n > 0) *out++ = digits[--n];
  return out;
}

char* PutSigned(char* out, int64_t value) {
  if (value >= 0) return PutDecimal(out, static_cast<uint64_t>(value));
  *out++ = '-';
  // Negating after the cast to unsigned gives the right magnitude for the most negative value too,
  // where negating the signed value would overflow.
  return PutDecimal(out, 0 - static_cast<uint64_t>(value));
}

char* PutHex64(char* out, uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  *out++ = '0';
  *out++ = 'x';
  for (int shift = 60; shift >= 0; shift -= 4) *out++ = kDigits[(value >> shift) & 15];
  return out;
}

// Number, type, offset, time and size with their delimiters and the newline
// take at most 20 + 2 + 19 + 20 + 12 + 1 characters.
constexpr size_t kLongestRow = 80;

// Appends one row and returns the position after it. The caller must leave kLongestRow characters
// free, as nothing is checked here. The flag bits follow the order of the header names in
// WriteStatisticsCsv, and each field, the last included, is followed by the delimiter.
char* PutRow(char* out, size_t number, const FrameEntry& r, char delimiter, uint32_t flags) {
  if (flags & 0x01) {
    out = PutDecimal(out, number);
    *out++ = delimiter;
  }
  if (flags & 0x02) {
    *out++ = r.type == kFrameI ? 'I' : r.type == kFrameP ? 'P' : 'B';
    *out++ = delimiter;
  }
  if (flags & 0x04) {
    out = PutHex64(out, static_cast<uint64_t>(r.offset));
    *out++ = delimiter;
  }
  if (flags & 0x08) {
    // The same split as in FormatReferenceTime; the two must stay alike for the file to show the
    // times that function gives.
    const uint64_t t = r.time < 0 ? 0 : static_cast<uint64_t>(r.time);
    const uint64_t rest = t % 36'000'000'000ULL;
    out = PutDecimal(out, t / 36'000'000'000ULL, 2);
    *out++ = ':';
    out = PutDecimal(out, rest / 600'000'000ULL, 2);
    *out++ = ':';
    out = PutDecimal(out, rest % 600'000'000ULL / 10'000'000ULL, 2);
    *out++ = '.';
    out = PutDecimal(out, rest % 10'000'000ULL / 10'000ULL, 3);
    *out++ = delimiter;
  }
  if (flags & 0x10) {
    out = PutSigned(out, r.size);
    *out++ = delimiter;
  }
  *out++ = '\n';
  return out;
}

}  // namespace

// Returns false as soon as the writer refuses a piece, leaving the rest unwritten. Without records
// only the path and the header line are written.
bool WriteStatisticsCsv(const std::string& mediaPath, const std::vector<FrameEntry>& records, bool semicolons,
                        uint32_t flags, const TextPieceWriter& write) {
  const char delimiter = semicolons ? ';' : ',';
  std::string head = mediaPath + delimiter + "\n\n";
  const char* headers[] = {"num", "type", "offset", "time", "size"};
  for (int c = 0; c < 5; ++c)
    if (flags & (1u << c)) (head += headers[c]) += delimiter;
  head += '\n';
  if (!write(head)) return false;

  constexpr size_t kPiece = size_t{1} << 20;
  // The fill is tested after a row is put, so a row may start just below kPiece; the extra room
  // takes it.
  std::vector<char> buffer(kPiece + kLongestRow);
  char* const begin = buffer.data();
  char* out = begin;
  for (size_t i = 0; i < records.size(); ++i) {
    out = PutRow(out, i, records[i], delimiter, flags);
    if (static_cast<size_t>(out - begin) >= kPiece) {
      // The view points into the buffer, which the next rows overwrite, so the writer must use or
      // copy the piece before it returns.
      if (!write(std::string_view(begin, static_cast<size_t>(out - begin)))) return false;
      out = begin;
    }
  }
  return out == begin || write(std::string_view(begin, static_cast<size_t>(out - begin)));
}

std::string StatisticsCsv(const std::string& mediaPath, const std::vector<FrameEntry>& records, bool semicolons,
                          uint32_t flags) {
  std::string text;
  // This writer accepts each piece, so the result needs no check.
  WriteStatisticsCsv(mediaPath, records, semicolons, flags, [&text](std::string_view piece) {
    text += piece;
    return true;
  });
  return text;
}

std::string PictureStatisticsText(const FrameStatistics& s) {
  // A count of zero is also what fresh statistics for a picture are expected to show here, so no
  // figures are listed.
  if (s.mbCount == 0) return "incorrect frame info";
  const auto line = [](const char* label, const std::string& value, const std::string& tail) {
    return PadValue(label, value, 12) + tail;
  };
  const auto at = [](int32_t address) { return fmt::sprintf(" [%d]\n", address); };
  std::string text;
  text += line("mb count                    :", FormatGroupedInt(s.mbCount), "\n");
  // The brackets hold whole bytes: 1001 bits show as 125.
  text += line("picture size (bits)         :", FormatGroupedInt(s.pictureBits),
               " [" + FormatGroupedInt(s.pictureBits / 8) + "]\n");
  text += line("transform coeff size (bits) :", FormatGroupedInt(s.coefficientBits),
               fmt::sprintf(" [%02.2f%%]\n", s.coefficientPercent));
  text += line("mv size (bits)              :", FormatGroupedInt(s.mvBits), fmt::sprintf(" [%02.2f%%]\n", s.mvPercent));
  text += line("max mb size (bits)          :", fmt::sprintf("%d", s.maxMbBits), at(s.maxMbBitsAddress));
  text += line("max qp                      :", fmt::sprintf("%d", s.maxQp), at(s.maxQpAddress));
  text += line("min qp                      :", fmt::sprintf("%d", s.minQp), at(s.minQpAddress));
  text += line("max mv x                    :", fmt::sprintf("%d", s.maxMvX), at(s.maxMvXAddress));
  text += line("max mv y                    :", fmt::sprintf("%d", s.maxMvY), at(s.maxMvYAddress));
  text += line("min mv x                    :", fmt::sprintf("%d", s.minMvX), at(s.minMvXAddress));
  text += line("min mv y                    :", fmt::sprintf("%d", s.minMvY), at(s.minMvYAddress));
  return text;
}

namespace {

std::string FileTypeText(const FileInfo& info) {
  switch (info.kind) {
    case kStreamMpeg:
      return info.description.fileType.empty() ? "UNKNOWN" : info.description.fileType;
    case kStreamMp4:
      return "MP4";
    case kStreamAvi:
      return "AVI";
    default:
      return "UNKNOWN";
  }
}

// Bits per second of a size in bytes per picture at `rate` pictures a second.
int64_t BitsPerSecond(int32_t bytes, double rate) {
  const double bits = static_cast<double>(bytes) * 8.0 * rate;
  // Converting a double outside the int64 range is undefined, so such results, and NaN (the one
  // value unequal to itself), become 0. The limit lies a little under 2^63. 5000 bytes at 25
  // pictures a second give 1,000,000.
  return bits >= 9.2e18 || bits <= -9.2e18 || bits != bits ? 0 : static_cast<int64_t>(bits);
}

}  // namespace

std::string FileInfoText(const FileInfo& info) {
  // As long as a 20-character label with its 24-character value, so the rules end where the values
  // do.
  const std::string separator(44, '-');
  const auto line = [](const char* label, const std::string& value) { return PadValue(label, value, 24) + "\n"; };
  const FrameFigures& f = info.figures;
  const StreamDescription& d = info.description;
  const auto avgMax = [&](int type) {
    return FormatGroupedInt(f.averageSizeOfType[type]) + " / " + FormatGroupedInt(f.largestSizeOfType[type]);
  };
  std::string text;
  text += line("file type          :", FileTypeText(info));
  text += line("video stream type  :", d.videoStreamType);
  text += line("resolution         :", fmt::sprintf("%dx%d", d.width, d.height));
  text += line("profile:level      :", d.profileLevel);
  text += line("aspect ratio       :", d.aspectRatio);
  text += line("interlaced         :", d.interlace);
  text += line("frames count       :", FormatGroupedInt(info.frameCount));
  text += line("frame size max     :", FormatGrouped(f.largestSize));
  text += line("           avg     :", FormatGroupedInt(f.averageSize));
  text += line("       avg/max (I) :", avgMax(kFrameI));
  text += line("       avg/max (P) :", avgMax(kFrameP));
  text += line("       avg/max (B) :", avgMax(kFrameB));
  text += line("           min     :", FormatGrouped(f.smallestSize));
  text += line("file size          :", FormatGrouped(info.mediaFileSize));
  text += separator + "\n\n";
  text += line("framerate declared :", fmt::sprintf("%.2f", d.declaredFrameRate));
  text += separator + "\n";
  text += line("          real     :", fmt::sprintf(f.variableFrameRate ? "(var) %.2f" : "%.2f", info.estimatedFrameRate)) +
          "\n";
  text += line("bitrate declared   :", FormatGroupedInt(d.declaredBitrate));
  text += separator + "\n";
  // The three real bitrates turn a picture size into a rate with the estimated frame rate, not the
  // declared one.
  text += line("        real max   :", FormatGrouped(BitsPerSecond(f.largestRunningAverage, info.estimatedFrameRate)));
  text += line("        real avg   :", FormatGrouped(BitsPerSecond(f.averageSizeFromFileSize, info.estimatedFrameRate)));
  text += line("        real min   :", FormatGrouped(BitsPerSecond(f.smallestRunningAverage, info.estimatedFrameRate)));
  text += separator + "\n";
  if (info.internalMode) {
    text += PadValue("frame size as sum (mb_size) :", FormatGroupedInt(d.internalMbSizeSum), 17) + "\n";
    text += PadValue("                  (mv_size) :", FormatGroupedInt(d.internalMvSizeSum), 17) + "\n";
  }
  text += separator + "\n\n";
  text += "file name : " + info.mediaPath;
  return text;
}
