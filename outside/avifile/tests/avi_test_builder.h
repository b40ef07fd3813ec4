#pragma once
// AVI files built in tests: a small file from stream headers and samples,
// and any AVI re-indexed in place (its 'movi' bytes untouched, so sample
// offsets stay those of the original): with 'idx1' relative to 'movi' or
// absolute, with OpenDML 'indx' / 'ix##', or with no index at all.

#include <cstdint>
#include <string>
#include <vector>

namespace avifile_test {

enum class IndexStyle { Idx1Relative, Idx1Absolute, OpenDml, None };

struct TestStream {
  std::string type = "vids";
  std::string handler = "FMP4";
  uint32_t scale = 1;
  uint32_t rate = 25;
  std::vector<uint8_t> format;  // 'strf' as written
};

struct TestSample {
  int stream = 0;
  std::vector<uint8_t> data;
};

// A 40-byte BITMAPINFOHEADER.
std::vector<uint8_t> BitmapInfoHeader(int32_t width, int32_t height, const std::string& compression,
                                      uint32_t sizeImage);

// A whole file: 'hdrl' with one 'strl' per stream (with room for a super
// index), 'movi' with the samples in order, then the index asked for.
std::vector<uint8_t> BuildAvi(const std::vector<TestStream>& streams, const std::vector<TestSample>& samples,
                              IndexStyle style);

// The same file with its index replaced. The streams' 'JUNK' placeholders
// after 'strf' take the OpenDML super indexes (ffmpeg leaves room there).
std::vector<uint8_t> Reindex(const std::vector<uint8_t>& avi, IndexStyle style);

// An OpenDML file of `parts` RIFF forms ('AVI ', then 'AVIX' continuations)
// made from an AVI with 'idx1': its samples, in order and with their key
// flags, spread over the parts' 'movi' lists, each part with a standard
// index per stream ('ix##', offsets from its 'movi' list), the super
// indexes ('indx') in the streams' placeholders, and 'idx1' for the first
// part. Sample offsets change; the sample bytes do not.
std::vector<uint8_t> SplitIntoOpenDmlParts(const std::vector<uint8_t>& avi, size_t parts);

// The end of every chunk in the file (where a cut leaves whole chunks).
std::vector<size_t> ChunkBoundaries(const std::vector<uint8_t>& avi);

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace avifile_test
