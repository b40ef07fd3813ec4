/*
 * Turns the sweep table into rows and joins FFmpeg's stored results for a file into one list of
 * pictures. Rows is called when the tests are registered; a test then takes its row and asks for
 * the path, the pictures or the kind of difference as it needs them. The picture files are read
 * again on each call, and the environment switch is the one thing kept between calls.
 */
#include "tests/sweep/sweep_rows.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "outside/common/tests/decoder_test_support.h"
#include "tests/support/test_data.h"

namespace sweep {
namespace {

// There is no quoting, so a comma inside a reason would start a new cell. An empty cell in the
// middle is kept, but one after a final comma is lost: "a,,b" gives three cells and "a,b," gives
// two.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream ss(line);
  std::string cell;
  while (std::getline(ss, cell, ',')) cells.push_back(cell);
  return cells;
}

// Strips leading spaces only; trailing ones stay in the text.
std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b);
}

// "differs: FFmpeg times" splits at the colon into the head "differs" and the text "FFmpeg times".
// A head without a colon is accepted with an empty text. A cell that matches none of the words,
// "-" among them, becomes NotTaken, so a misspelt one is skipped and does not fail.
Expectation ParseExpectation(const std::string& cell) {
  if (cell == "holds") return {Expectation::Kind::Holds, {}};
  const size_t colon = cell.find(':');
  const std::string head = cell.substr(0, colon);
  const std::string text = colon == std::string::npos ? std::string() : Trim(cell.substr(colon + 1));
  if (head == "refused") return {Expectation::Kind::Refused, text};
  if (head == "differs") return {Expectation::Kind::Differs, text};
  if (head == "fault") return {Expectation::Kind::Fault, text};
  return {Expectation::Kind::NotTaken, {}};
}

}  // namespace

// Matches the first words, so a cell may explain more after them. None is also the answer for a
// "differs" cell with other wording, so a caller has to look at the kind as well.
Difference DifferenceOf(const Expectation& cell) {
  if (cell.kind != Expectation::Kind::Differs) return Difference::None;
  if (cell.text.starts_with("extra first picture")) return Difference::ExtraFirstPicture;
  if (cell.text.starts_with("FFmpeg times")) return Difference::FfmpegTimes;
  if (cell.text.starts_with("release times")) return Difference::ReleaseTimes;
  return Difference::None;
}

// GoogleTest finds this overload through the namespace of Row and prints the file name in its
// messages in place of raw bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.file; }

std::vector<Row> Rows() {
  std::ifstream in(test_support::TestDataPath("sweep/rows.csv"));
  std::vector<Row> rows;
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    const std::vector<std::string> c = Split(line);
    if (c.size() < 9) continue;
    // The cells fill Row in the order of its member declarations, so members and table columns
    // have to be reordered together. The fifth cell must be a number, as stoul throws otherwise.
    Row row{c[0],
            c[1],
            c[2],
            c[3],
            size_t(std::stoul(c[4])),
            ParseExpectation(c[5]),
            ParseExpectation(c[6]),
            ParseExpectation(c[7]),
            ParseExpectation(c[8])};
    rows.push_back(std::move(row));
  }
  return rows;
}

// GoogleTest needs distinct names within a suite, so two files must not differ in punctuation
// alone: "a-b.avi" and "a_b.avi" would both become "a_b_avi".
std::string RowName(const Row& row) {
  std::string name = row.file;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

bool ThroughMpegDemultiplexer(const Row& row) {
  for (const char* other : {"AVI", "MP4", "MOV", "3GP"})
    if (row.container.starts_with(other)) return false;
  return true;
}

std::string PathOf(const Row& row) { return test_support::TestDataPath("sweep/" + row.file); }

// The MD5 list decides how many pictures there are. The other columns are matched by position, and
// a short or empty one leaves the type empty or the time unset.
std::vector<FfmpegPicture> FfmpegPictures(const Row& row) {
  const std::string base = "sweep/" + row.file;
  const std::vector<std::string> md5s = outside_test::FrameMd5(base + ".default.framemd5");
  const auto csv = test_support::ReadCsv(base + ".pictures.csv");
  const std::vector<std::string> types = test_support::CsvColumn(csv, "pict_type");
  const std::vector<std::string> seconds = test_support::CsvColumn(csv, "best_effort_timestamp_time");
  const std::vector<std::string> units = test_support::CsvColumn(csv, "best_effort_timestamp");
  const std::vector<std::string> releases = test_support::CsvColumn(csv, "pkt_dts");
  // pkt_dts is in the stream's time base, which the best-effort times
  // printed both ways give: the span between the farthest apart.
  std::optional<size_t> low, high;
  for (size_t i = 0; i < seconds.size() && i < units.size(); ++i) {
    if (seconds[i].empty() || units[i].empty()) continue;
    // Strict comparisons leave both indexes on the same picture when all times are equal, which
    // keeps the division below from a zero span.
    if (!low || std::stoll(units[i]) < std::stoll(units[*low])) low = i;
    if (!high || std::stoll(units[i]) > std::stoll(units[*high])) high = i;
  }
  // Units 0 and 90000 printed as 0 and 1 second give 1/90000 second per unit, and a pkt_dts of
  // 45000 then becomes 5000000. With fewer than two distinct times the scale is 0 and no release
  // time is set.
  const double secondsPerUnit = low && high && *low != *high
                                    ? (std::stod(seconds[*high]) - std::stod(seconds[*low])) /
                                          double(std::stoll(units[*high]) - std::stoll(units[*low]))
                                    : 0;
  std::vector<FfmpegPicture> pictures;
  for (size_t i = 0; i < md5s.size(); ++i) {
    FfmpegPicture p{md5s[i], i < types.size() ? types[i] : std::string(), std::nullopt, std::nullopt};
    if (i < seconds.size() && !seconds[i].empty()) p.time = std::llround(std::stod(seconds[i]) * 1e7);
    if (i < releases.size() && !releases[i].empty() && secondsPerUnit > 0)
      p.releasedAt = std::llround(double(std::stoll(releases[i])) * secondsPerUnit * 1e7);
    pictures.push_back(std::move(p));
  }
  return pictures;
}

bool CheckKnownFaults() {
  // Read once per process; a variable set to any value counts, "0" included.
  static const bool check = std::getenv("VELORAN_SWEEP_FAULTS") != nullptr;
  return check;
}

}  // namespace sweep
