// The view over Halcyd's pictures of the fixtures, against libavcodec:
// every macroblock's quantiser, type class and vectors, the statistics'
// extremes, the packet boundaries, and the stream description.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "mainprog/views/mpeg4/tests/halcyd_view_capture.h"
#include "tests/support/lavc_oracle.h"
#include "tests/support/test_data.h"

namespace {

using namespace mpeg4_view_test;

struct Stream {
  // The fixture's name, used both for the test data path and, with its punctuation replaced, for
  // the test's name.
  const char* file;
  const char* subtype;
  int width, height;
  // Set where the stream codes vectors in quarter samples; the vector comparison then allows a
  // difference of one and the statistics are only bounded.
  bool quarterSample;
};

const Stream kStreams[] = {
    {"es_mpeg4.m4v", "mp4v", 352, 288, false},
    {"es_mpeg4_qpel_gmc.m4v", "DX50", 352, 288, true},
    {"es_mpeg4_interlaced.m4v", "XVID", 352, 288, false},
    {"es_mpeg4_dp.m4v", "mp4v", 352, 288, false},
    {"es_h263.263", "H263", 352, 288, false},
    {"m4d_h263p_custom.263", "H263", 320, 240, false},
};

// What one macroblock text says.
struct ShownMb {
  std::string type;
  int quantiser = 0;
  int packet = 0;
  // In half pixels, as printed. Empty when the view prints none for this type, one entry for the
  // whole macroblock, or four in the order top left, top right, bottom left, bottom right.
  std::vector<std::pair<int, int>> forward, backward;
};

// Collects the "x:N y:N" pairs of one line from left to right. An "x:" that no such pair follows
// is passed over.
std::vector<std::pair<int, int>> VectorsOf(const std::string& line) {
  std::vector<std::pair<int, int>> out;
  for (size_t at = line.find("x:"); at != std::string::npos; at = line.find("x:", at + 1)) {
    int x = 0, y = 0;
    if (sscanf(line.c_str() + at, "x:%d y:%d", &x, &y) == 2) out.emplace_back(x, y);
  }
  return out;
}

// Relies on the text's fixed layout: a label padded to 13 characters, then ": ", so a value starts
// at column 15. "mb_type      : MB_SKIP" gives "MB_SKIP".
ShownMb Parse(const std::string& text) {
  ShownMb mb;
  std::istringstream in(text);
  // The list the latest vector label opened. Lines with a blank label continue it, which is how
  // the later vectors of a four-vector macroblock reach the right direction.
  std::vector<std::pair<int, int>>* last = nullptr;
  for (std::string line; std::getline(in, line);) {
    const std::string value = line.size() > 15 ? line.substr(15) : std::string();
    if (line.starts_with("mb_type")) mb.type = value;
    else if (line.starts_with("quantizer")) mb.quantiser = std::stoi(value);
    else if (line.starts_with("slice")) mb.packet = std::stoi(value);
    else if (line.starts_with("mv forward")) last = &mb.forward;
    else if (line.starts_with("mv backward")) last = &mb.backward;
    else if (!line.starts_with("             :")) continue;
    if (last && line.find("x:") != std::string::npos) {
      const auto v = VectorsOf(line);
      last->insert(last->end(), v.begin(), v.end());
    }
  }
  return mb;
}

// The class of a type name, as libavcodec's cell letters name it.
char ClassOf(const std::string& type) {
  // The names are matched in full, and whatever is not listed ends up as '>', forward prediction.
  // That covers the plain, four-vector and forward types, but an unknown name lands there too.
  if (type == "MB_INTRA" || type == "MB_INTRA_Q") return 'i';
  if (type == "MB_SKIP") return 'S';
  if (type == "MB_BACKWARD" || type == "MB_BACKWARD_Q") return '<';
  if (type == "MB_INTERPOLATE" || type == "MB_INTERPOLATE_Q") return 'X';
  if (type == "MB_DIRECT" || type == "MB_DIRECT_4MV") return 'D';
  return '>';
}
// Folds libavcodec's finer letters into the classes of ClassOf. Letters not listed, such as '<',
// '>', 'X' and 'D', pass through unchanged, so an unexpected one fails the comparison instead of
// being hidden.
char ClassOfCell(char c) {
  switch (c) {
    case 'A': case 'I': case 'i': return 'i';
    case 'd': case 'g': case 'S': return 'S';  // skipped direct and warped ones are skipped ones
    case 'G': return '>';
    default: return c;
  }
}

class Mpeg4ViewStreams : public testing::TestWithParam<Stream> {};

TEST_P(Mpeg4ViewStreams, EveryMacroblockShowsLibavcodecsQuantiserTypeAndVectors) {
  const Stream& stream = GetParam();
  const std::vector<ViewAnswer> ours = ViewThroughHalcyd(stream.file, stream.subtype, stream.width, stream.height);
  test_support::LavcOptions options;
  options.macroblockCells = true;
  const auto theirs = test_support::LavcOracleOfFile(test_support::TestDataPath(stream.file), options);
  // Pictures are paired by index alone, so one missing or extra would shift all later comparisons;
  // the test stops here in that case.
  ASSERT_EQ(ours.size(), theirs.size());
  int comparedVectors = 0, comparedCells = 0;
  for (size_t p = 0; p < ours.size(); ++p) {
    SCOPED_TRACE("picture " + std::to_string(p));
    const ViewAnswer& a = ours[p];
    const test_support::LavcPicture& lavc = theirs[p];
    ASSERT_EQ(a.fetched, S_OK);
    // A partly covered macroblock counts as a whole one: a height of 240 gives 255 / 16 = 15 rows.
    ASSERT_EQ(a.width, (lavc.width + 15) / 16);
    ASSERT_EQ(a.height, (lavc.height + 15) / 16);
    std::vector<ShownMb> mbs;
    for (const std::string& text : a.texts) mbs.push_back(Parse(text));
    // A not-coded picture has all-zero records and nothing of libavcodec's to compare.
    if (std::all_of(mbs.begin(), mbs.end(), [](const ShownMb& m) { return m.quantiser == 0; })) continue;

    // The minimum starts above 31, the largest value a five-bit quantiser can have, so the first
    // macroblock replaces it.
    int maxQp = 0, minQp = 64;
    for (int row = 0; row < a.height; ++row)
      for (int column = 0; column < a.width; ++column) {
        SCOPED_TRACE("macroblock " + std::to_string(column) + "," + std::to_string(row));
        const ShownMb& mb = mbs[size_t(row * a.width + column)];
        if (lavc.hasQp) {
          // libavcodec exports these codecs' quantiser scale doubled, in
          // MPEG-2's units.
          const int qp = lavc.QpAt(16 * column + 8, 16 * row + 8) / 2;
          EXPECT_EQ(mb.quantiser, qp);
        }
        // Taken from the view's own texts, so the statistics are checked against what it shows
        // even when libavcodec gave no quantisers.
        maxQp = std::max(maxQp, mb.quantiser);
        minQp = std::min(minQp, mb.quantiser);
        const std::string cell = lavc.CellAt(column, row);
        // A cell holds the type letter, the partition sign and the interlace sign. Other lengths
        // mean there is nothing to compare, and the counter lets the end of the test notice if
        // that was so throughout.
        if (cell.size() == 3) {
          ++comparedCells;
          EXPECT_EQ(ClassOf(mb.type), ClassOfCell(cell[0])) << mb.type << " / '" << cell << "'";
          const bool fourMv = mb.type == "MB_INTER_4MV" || mb.type == "MB_DIRECT_4MV";
          // A skipped direct macroblock is shown as MB_SKIP, which is not a four-vector type,
          // whatever partition libavcodec reports for it.
          if (cell[0] != 'd') {
            EXPECT_EQ(fourMv, cell[1] == '+') << mb.type << " / '" << cell << "'";
          }
        }
      }
    EXPECT_EQ(a.statistics.maxQp, maxQp);
    EXPECT_EQ(a.statistics.minQp, minQp);

    // Every exported vector of a macroblock the view prints vectors for.
    // libavcodec keeps no vectors of B-VOPs (what it exports there is 0),
    // so those pictures have none to compare; nor has a picture it gave
    // without vectors.
    if (lavc.type == 'B' || !lavc.hasVectors) continue;
    // The extremes start at 0 and the statistics must do the same to match: if the horizontal
    // vectors of a picture are 3 and 8, the maximum is 8 but the minimum stays 0.
    int maxX = 0, maxY = 0, minX = 0, minY = 0;
    bool exact = !stream.quarterSample;
    for (const AVMotionVector& v : lavc.vectors) {
      // The position is the block's centre, so half its size is taken off to find the corner. An 8
      // x 8 block centred at (28, 12) starts at (24, 8), which is macroblock (1, 0).
      const int left = v.dst_x - v.w / 2, top = v.dst_y - v.h / 2;
      const int column = left / 16, row = top / 16;
      if (column < 0 || row < 0 || column >= a.width || row >= a.height) continue;
      const ShownMb& mb = mbs[size_t(row * a.width + column)];
      // A negative source means the reference is a past picture, hence forward.
      const auto& printed = v.source < 0 ? mb.forward : mb.backward;
      if (printed.empty()) continue;
      // Position inside the macroblock, in the order the four vectors are printed: for the corner
      // (24, 8) it is (8 / 8) * 2 + 8 / 8 = 3. A single vector is at index 0.
      const size_t block = printed.size() == 4 ? size_t(((top % 16) / 8) * 2 + (left % 16) / 8) : 0;
      if (v.w == 16 && printed.size() == 4) continue;  // a direct one-vector block drawn as four
      // motion_x / motion_scale is in pixels, so doubling gives the half pixels the view prints.
      // With scale 2 a motion of 5 stays 5; with scale 4 it is 10 / 4 = 2, and that lost fraction
      // is why quarter-sample streams need a tolerance.
      int x = v.motion_x * 2 / v.motion_scale, y = v.motion_y * 2 / v.motion_scale;
      if (v.w == 16 && v.h == 8) {
        // A field-predicted macroblock: libavcodec exports each field's
        // vector at frame scale; the record holds the top field's at field
        // scale.
        exact = false;
        // The lower 16 x 8 half carries the other field's vector, which the text does not print,
        // so only the half starting on a macroblock row is compared.
        if (top % 16 != 0) continue;
        y /= 2;
      }
      const int tolerance = stream.quarterSample ? 1 : 0;
      EXPECT_NEAR(printed[block].first, x, tolerance) << "vector at " << left << "," << top;
      EXPECT_NEAR(printed[block].second, y, tolerance) << "vector at " << left << "," << top;
      // Gathered from the printed values, and only from those that had a counterpart in
      // libavcodec.
      maxX = std::max(maxX, printed[block].first);
      maxY = std::max(maxY, printed[block].second);
      minX = std::min(minX, printed[block].first);
      minY = std::min(minY, printed[block].second);
      ++comparedVectors;
    }
    // The statistics' extremes are those of libavcodec's vectors; where
    // some of those were not compared (field vectors, quarter samples) they
    // at least cover the compared ones.
    if (exact) {
      EXPECT_EQ(a.statistics.maxMvX, maxX);
      EXPECT_EQ(a.statistics.maxMvY, maxY);
      EXPECT_EQ(a.statistics.minMvX, minX);
      EXPECT_EQ(a.statistics.minMvY, minY);
    } else {
      EXPECT_GE(a.statistics.maxMvX, maxX);
      EXPECT_GE(a.statistics.maxMvY, maxY);
      EXPECT_LE(a.statistics.minMvX, minX);
      EXPECT_LE(a.statistics.minMvY, minY);
    }
  }
  // Nearly all comparisons above can be skipped, so these two keep the test from passing without
  // having compared anything.
  EXPECT_GT(comparedCells, 0);
  EXPECT_GT(comparedVectors, 0);
}

TEST_P(Mpeg4ViewStreams, PacketBoundariesAreDrawnExactlyWherePacketNumbersChange) {
  const Stream& stream = GetParam();
  const std::vector<ViewAnswer> ours = ViewThroughHalcyd(stream.file, stream.subtype, stream.width, stream.height);
  ASSERT_FALSE(ours.empty());
  int changes = 0;
  for (size_t p = 0; p < ours.size(); ++p) {
    SCOPED_TRACE("picture " + std::to_string(p));
    const ViewAnswer& a = ours[p];
    std::vector<int> packet;
    for (const std::string& text : a.texts) packet.push_back(Parse(text).packet);
    // The lines a boundary between two macroblocks draws, as the overlay draws them.
    std::multiset<std::string> expected;
    // Joins a line's two calls into one string, so that a start point can only match together with
    // its own end point.
    auto line = [&](int x0, int y0, int x1, int y1) {
      expected.insert("MoveTo " + std::to_string(x0) + " " + std::to_string(y0) + "|LineTo " + std::to_string(x1) +
                      " " + std::to_string(y1));
    };
    for (int r = 0; r < a.height; ++r)
      for (int c = 0; c < a.width; ++c) {
        const int here = packet[size_t(r * a.width + c)], x = 16 * c, y = 16 * r;
        auto at = [&](int cc, int rr) { return packet[size_t(rr * a.width + cc)]; };
        // Both macroblocks at a boundary draw the shared edge, which is why a multiset is needed.
        // At x = 16 the right one adds 16 and 17 and the left one 16 and 15, so 16 is expected
        // twice.
        if (c > 0 && at(c - 1, r) != here) line(x, y, x, y + 16), line(x + 1, y, x + 1, y + 16);
        // Changes are counted only towards the right and downwards, so a boundary counts once
        // although both of its sides draw it.
        if (c < a.width - 1 && at(c + 1, r) != here) line(x + 16, y, x + 16, y + 16), line(x + 15, y, x + 15, y + 16), ++changes;
        if (r > 0 && at(c, r - 1) != here) line(x, y, x + 16, y), line(x, y + 1, x + 16, y + 1);
        if (r < a.height - 1 && at(c, r + 1) != here) line(x, y + 16, x + 16, y + 16), line(x, y + 15, x + 16, y + 15), ++changes;
      }
    std::multiset<std::string> drawn;
    // The recorded calls alternate between MoveTo and LineTo, so they are taken two at a time. The
    // multiset ignores the drawing order, which the overlay tests pin down.
    for (size_t i = 0; i + 1 < a.boundaryCalls.size(); i += 2) drawn.insert(a.boundaryCalls[i] + "|" + a.boundaryCalls[i + 1]);
    EXPECT_EQ(drawn, expected);
  }
  // Only this fixture is required to contain packet boundaries; for the others, finding no change
  // and drawing no line is a pass.
  if (std::string(stream.file) == "es_mpeg4_dp.m4v") {
    EXPECT_GT(changes, 0);
  }
}

// The streams.csv row of a fixture: codec name, profile, level, width, height.
std::map<std::string, std::string> StreamRow(const std::string& file) {
  // Pairs the header's names with the first data row by position. It splits at bare commas, so a
  // quoted field containing a comma would shift the ones after it.
  std::ifstream in(test_support::TestDataPath(file + ".streams.csv"));
  std::string header, row;
  std::getline(in, header);
  std::getline(in, row);
  std::map<std::string, std::string> fields;
  std::istringstream h(header), r(row);
  for (std::string name, value; std::getline(h, name, ',');) {
    std::getline(r, value, ',');
    fields[name] = value;
  }
  return fields;
}

TEST_P(Mpeg4ViewStreams, TheDescriptionAgreesWithFfprobe) {
  const Stream& stream = GetParam();
  const std::vector<ViewAnswer> ours = ViewThroughHalcyd(stream.file, stream.subtype, stream.width, stream.height);
  ASSERT_FALSE(ours.empty());
  const auto row = StreamRow(stream.file);
  // The description as it stood after the last picture, when the headers of the whole stream had
  // been seen.
  const StreamDescription& d = ours.back().description;
  EXPECT_EQ(d.videoStreamType, row.at("codec_name") == "h263" ? "H.263" : "MPEG4");
  EXPECT_EQ(d.width, std::stoi(row.at("width")));
  EXPECT_EQ(d.height, std::stoi(row.at("height")));
  // For H.263 rows only the stream type and the size are compared.
  if (row.at("codec_name") == "mpeg4") {
    // "Advanced Simple Profile/Level 1" beside ffprobe's profile name and level.
    EXPECT_EQ(d.profileLevel, row.at("profile") + "/Level " + row.at("level"));
    EXPECT_EQ(d.interlace, std::string(stream.file) == "es_mpeg4_interlaced.m4v" ? "yes" : "no");
  }
}

// googletest allows only letters, digits and underscores in a parameter's name, so "es_mpeg4.m4v"
// becomes "es_mpeg4_m4v". The names must also stay distinct after that.
INSTANTIATE_TEST_SUITE_P(Fixtures, Mpeg4ViewStreams, testing::ValuesIn(kStreams), [](const auto& info) {
  std::string name = info.param.file;
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

}  // namespace
