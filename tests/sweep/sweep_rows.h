#pragma once
// The timing sweep's table (testdata/sweep/rows.csv): one row per file, what
// FFmpeg shows of it (the committed oracles) and what each consumer is
// expected to do with it.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace sweep {

// A consumer's cell: "holds" (the rule holds), "-" (the consumer does not
// take such files), "refused: WHY", "differs: RULE" (a deliberate
// difference, checked by its rule) or "fault: WHAT" (a known fault, skipped
// until it is mended).
struct Expectation {
  enum class Kind { Holds, NotTaken, Refused, Differs, Fault } kind = Kind::NotTaken;
  std::string text;  // after the colon
};

// The deliberate difference a "differs" cell names by its first words:
// "extra first picture", "FFmpeg times" or "release times".
enum class Difference { None, ExtraFirstPicture, FfmpegTimes, ReleaseTimes };
Difference DifferenceOf(const Expectation& cell);

struct Row {
  std::string file;  // under testdata/sweep/
  std::string coding, container, timing;
  size_t pictures = 0;  // FFmpeg's
  Expectation graph, index, pelisk, sablemere;
};
void PrintTo(const Row& row, std::ostream* os);

// Every row of the table; an unreadable table gives none (registration
// must not assert).
std::vector<Row> Rows();
// The row's name as a test name: the file with every other character '_'.
std::string RowName(const Row& row);

// One picture FFmpeg shows, in display order.
struct FfmpegPicture {
  std::string md5;   // of the I420 picture
  std::string type;  // ffprobe's pict_type
  std::optional<int64_t> time;  // best-effort time in 100 ns units; none for a drained picture
  // The decoding time of the packet whose decoding let the picture out
  // (ffprobe's pkt_dts), in 100 ns units; none for a drained picture.
  std::optional<int64_t> releasedAt;
};
std::vector<FfmpegPicture> FfmpegPictures(const Row& row);

// Files the MPEG demultiplexer reads (with the index builder's index):
// all but AVI and ISO media files.
bool ThroughMpegDemultiplexer(const Row& row);

// testdata/sweep/FILE as a path.
std::string PathOf(const Row& row);

// True when VELORAN_SWEEP_FAULTS is set: rows marked as known faults are
// checked too, to see which a change has mended.
bool CheckKnownFaults();

}  // namespace sweep

// Skips the current test unless the consumer's cell asks for a check: "-"
// and known faults are skipped with the cell's reason printed.
#define SWEEP_SKIP_UNLESS_CHECKED(expectation)                                        \
  do {                                                                                \
    if ((expectation).kind == ::sweep::Expectation::Kind::NotTaken)                   \
      GTEST_SKIP() << "not taken by this consumer";                                   \
    if ((expectation).kind == ::sweep::Expectation::Kind::Fault &&                    \
        !::sweep::CheckKnownFaults())                                                 \
      GTEST_SKIP() << "known fault: " << (expectation).text;                          \
  } while (0)
