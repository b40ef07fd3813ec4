// The MPEG-2 view on Ostrevin's records of real streams, fetched inside each
// picture's delivery as the graph manager does, against FFmpeg: every header
// line against the stream's header trace, every macroblock's quantiser,
// type and vectors against libavcodec decoding the same stream in the test
// process, and the description against ffprobe.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "mainprog/views/mpeg2/tests/mpeg2_view_harness.h"
#include "mainprog/views/names/syntax_value_names.h"
#include "mainprog/views/mv_extremes.h"
#include "mainprog/views/tree/tests/tree_rendering.h"
#include "outside/common/tests/decoder_chain.h"
#include "outside/common/tests/decoder_test_support.h"
#include "spl/tests/trace_oracle.h"
#include "spl/ves/ves_seq_hdr.h"
#include "tests/support/lavc_oracle.h"
#include "tests/support/test_data.h"

namespace {

using namespace mpeg2_view_test;
using namespace outside_test;

// The input type and the packet samples are both built with this value, so the two stay in step
// when it is changed here.
constexpr int64_t kFrame = 400000;

// One valued line of the header tree. The block is kept with the name because different blocks
// repeat names, such as extension_start_code_identifier, and a name alone would not tell them
// apart.
struct HeaderLine {
  std::string block, name, value;
};

// What the view said about one delivered picture.
struct ShownPicture {
  // Counted in macroblocks, not pixels; ShowStream finds both by asking the view until it refuses.
  int width = 0, height = 0;
  // The text of column c in a row is at row * width + c, the index the stream test also uses as
  // the macroblock address.
  std::vector<std::string> texts;  // row by row
  std::vector<HeaderLine> headers;  // element lines
  FrameStatistics stats;
  StreamDescription description;
  // Starts as a failure, so a picture whose description was never fetched cannot pass the check
  // for S_OK.
  HRESULT described = E_FAIL;

  // Returns the first match. For a missing line the "(none)" has no leading digit, so atoi reads
  // it as 0 and a test for a "0 " prefix fails; the tests lean on both for MPEG-1, which has no
  // extension blocks.
  std::string Header(const std::string& block, const std::string& name) const {
    for (const HeaderLine& line : headers)
      if (line.block == block && line.name == name) return line.value;
    return "(none)";
  }
};

// Plays a whole file through the decoder with a view attached and records, inside each delivery,
// everything the view says about that picture. When the decoder does not connect, the result is
// empty and the failure is already recorded, so callers check the size before they use an element.
std::vector<ShownPicture> ShowStream(const std::string& file) {
  std::vector<ShownPicture> shown;
  DecoderChain chain(InputTypeFor(file, outside::VideoCodec::Mpeg2, kFrame), false, PacketSamples(file, kFrame));
  EXPECT_EQ(chain.connected, S_OK);
  // EXPECT with a plain return stands in for ASSERT here, because the ASSERT macros can only be
  // used in functions that return void.
  if (chain.connected != S_OK) return shown;
  // The view receives a pointer to the settings, so they are declared before it and destroyed
  // after it.
  SettingsStore settings;
  // The Headers page outlives the view, as in the program.
  HeaderTreeTarget tree(kWindowText, kGreyText);
  Mpeg2View view;
  EXPECT_EQ(view.Connect(static_cast<IBaseFilter*>(chain.decoder.Get()), &settings), S_OK);
  // Runs during PlayToEnd, once for each sample the sink receives. It captures this function's
  // locals by reference, so it must not stay installed after they are gone.
  chain.sink->onReceive = [&](IMediaSample*) {
    ShownPicture p;
    EXPECT_EQ(view.FetchPictureData(), S_OK);
    // The grid is measured through the public text call: steps of 16 pixels along the top edge and
    // then down the left edge, until a point has no macroblock. A picture 352 pixels wide answers
    // at x = 0 to 336 and refuses 352, which leaves a width of 22.
    std::string text;
    while (view.GetMbInfoText(16 * p.width, 0, &text) == S_OK) ++p.width;
    while (view.GetMbInfoText(0, 16 * p.height, &text) == S_OK) ++p.height;
    for (int row = 0; row < p.height; ++row)
      for (int c = 0; c < p.width; ++c) {
        view.GetMbInfoText(16 * c, 16 * row, &text);
        p.texts.push_back(text);
      }
    // One tree serves all pictures, so its rows are copied out before the next delivery fills it
    // again.
    EXPECT_EQ(view.FillHeadersTree(&tree), S_OK);
    // Holds the latest row at depth 0, which names the block for the deeper rows that follow it.
    // The rows must therefore be walked in order.
    std::string block;
    const TreeSnapshotPtr snapshot = tree.Snapshot();
    for (const TreeRow& row : snapshot->rows) {
      if (row.depth == 0) block = row.name;
      if (!row.structural && !row.value.empty()) p.headers.push_back({block, row.name, row.value});
    }
    EXPECT_EQ(view.GetStatistics(&p.stats), S_OK);
    // The result is stored and not checked here; the description test asserts it for its own
    // fixtures.
    p.described = view.GetFileInfoText(&p.description);
    shown.push_back(std::move(p));
  };
  EXPECT_TRUE(chain.PlayToEnd());
  // The chain is declared before the view and the tree and so is destroyed after them. Without
  // this reset, a sample delivered during its teardown would reach objects that no longer exist.
  chain.sink->onReceive = nullptr;
  return shown;
}

// The value after "label : " on the text's line starting with `label`.
std::string Value(const std::string& text, const std::string& label) {
  // This takes the first occurrence anywhere in the text. Callers therefore pass "     mv" and "
  // quant" with their leading spaces, so that "mv forward" and "quantizer" do not match.
  const size_t at = text.find(label);
  if (at == std::string::npos) return "(none)";
  // The search for the colon starts at the label, so the padding between them does not matter, and
  // 2 skips the colon and the space.
  const size_t from = text.find(": ", at) + 2;
  return text.substr(from, text.find('\n', from) - from);
}
// Reads the leading number only. A label that is missing gives "(none)" and so 0.
int IntValue(const std::string& text, const std::string& label) {
  return std::atoi(Value(text, label).c_str());
}

// The vectors of the text's lines, forward first, each "x,y".
std::vector<std::pair<char, std::pair<int, int>>> VectorsOf(const std::string& text) {
  std::vector<std::pair<char, std::pair<int, int>>> vectors;
  std::istringstream lines(text);
  std::string line;
  // Kept from line to line, because a "(bot)" line does not name its direction and belongs to the
  // forward or backward line above it.
  char direction = '?';
  while (std::getline(lines, line)) {
    if (line.starts_with("mv forward")) direction = 'F';
    else if (line.starts_with("mv backward")) direction = 'B';
    else if (!line.starts_with("           (bot)")) continue;
    int x = 0, y = 0;
    // %d reads the zero-padded figures as decimal: "x:0003 y:-004" gives 3 and -4.
    std::sscanf(line.c_str() + line.find(": x:"), ": x:%d y:%d", &x, &y);
    vectors.push_back({direction, {x, y}});
  }
  return vectors;
}

// The parameter is the file name of a stream in the test data.
class Mpeg2ViewStreams : public testing::TestWithParam<const char*> {};

// Indexed by the quantiser code when q_scale_type is 1. Code 9 gives 10 here, where the linear
// scale gives 2 * 9 = 18.
constexpr int kNonLinearScale[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 12, 14, 16, 18,  20,  22,
                                     24, 28, 32, 36, 40, 44, 48, 52, 56, 64, 72, 80, 88, 96, 104, 112};

// Walks each picture twice over: every macroblock's text is held against libavcodec's figures, and
// on the way the expected statistics are gathered, to be compared with the view's own at the end.
// Bit counts and quantiser extremes are gathered from the texts, vector extremes from libavcodec's
// vectors.
TEST_P(Mpeg2ViewStreams, QuantisersTypesVectorsAndExtremesAreLibavcodecs) {
  const std::string file = GetParam();
  const std::vector<ShownPicture> shown = ShowStream(file);
  test_support::LavcOptions options;
  options.macroblockCells = true;
  const std::vector<test_support::LavcPicture> oracle =
      test_support::LavcOracleOfFile(test_support::TestDataPath(file), options);
  // Pictures are paired by index, so a single missing or extra one would shift all later
  // comparisons.
  ASSERT_EQ(shown.size(), oracle.size());
  // Counts the macroblocks whose type was really compared; the check at the end fails if
  // libavcodec gave no usable cells at all.
  int compared = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE("picture " + std::to_string(i));
    const ShownPicture& p = shown[i];
    const test_support::LavcPicture& o = oracle[i];
    ASSERT_EQ(p.width, (o.width + 15) / 16);
    // An interlaced sequence codes whole macroblock rows of each field.
    const bool progressive = !p.Header("sequence_extension() {", "progressive_sequence").starts_with("0 ");
    // For 48 lines a progressive sequence has 63 / 16 = 3 rows, an interlaced one 2 * (79 / 32) =
    // 4. MPEG-1 has no sequence extension, so its "(none)" counts as progressive.
    ASSERT_EQ(p.height, progressive ? (o.height + 15) / 16 : 2 * ((o.height + 31) / 32));
    // Without a picture coding extension this reads 0, so MPEG-1 takes the linear scale.
    const bool nonLinear = std::atoi(p.Header("picture_coding_extension() {", "q_scale_type").c_str()) == 1;
    const bool pPicture = p.Header("picture_header() {", "picture_coding_type").starts_with("2 ");
    std::map<std::pair<int, int>, std::vector<AVMotionVector>> exported;
    // Groups the vectors by the macroblock that holds their destination point, with the column
    // first in the key: a destination of (24, 40) goes to column 1, row 2. One macroblock can
    // collect several vectors.
    for (const AVMotionVector& v : o.vectors) exported[{v.dst_x / 16, v.dst_y / 16}].push_back(v);
    FrameStatistics expected;
    int64_t residual = 0, size = 0, mv = 0;
    // Addresses must rise through this loop, because the rules for equal values below depend on
    // which macroblock comes first.
    for (int row = 0; row < p.height; ++row)
      for (int c = 0; c < p.width; ++c) {
        const int address = row * p.width + c;
        const std::string& text = p.texts[static_cast<size_t>(address)];
        // Adds the macroblock's whole text to the message of any check that fails below.
        SCOPED_TRACE(text);
        const int code = IntValue(text, "quantizer");
        if (o.hasQp) {
          // The mask keeps the index within the table's 32 entries whatever number the text holds.
          // The offset of 8 asks for the quantiser in the middle of the macroblock.
          ASSERT_EQ(nonLinear ? kNonLinearScale[code & 31] : 2 * code, o.QpAt(16 * c + 8, 16 * row + 8));
        }
        const int bits = IntValue(text, "size mb (in bits)");
        // The four parts must add up to the printed size. The labels have to match the view's
        // output letter for letter, "resudual" included.
        ASSERT_EQ(IntValue(text, "     mode") + IntValue(text, "     quant") + IntValue(text, "     mv") +
                      IntValue(text, "     resudual"),
                  bits);
        size += bits, mv += IntValue(text, "     mv"), residual += IntValue(text, "     resudual");
        // The strict comparison leaves the address at the first macroblock with the largest size;
        // the quantiser maximum works the same way.
        if (bits > expected.maxMbBits) expected.maxMbBits = bits, expected.maxMbBitsAddress = address;
        if (code > expected.maxQp) expected.maxQp = code, expected.maxQpAddress = address;
        // Unlike the maxima, an equal value replaces the address, so the last macroblock with the
        // smallest quantiser wins. Codes 5, 3, 3 give the maximum at address 0 and the minimum at
        // address 2.
        if (code <= expected.minQp) expected.minQp = code, expected.minQpAddress = address;

        const std::string type = Value(text, "mb_type");
        const std::string cell = o.CellAt(c, row);
        const bool intra = type.starts_with("Intra"), skip = type == "Inter skip";
        // The three characters stand for type, partitioning and interlacing; the first and the
        // last are checked. Cells of another length carry nothing to compare and are passed over.
        if (cell.size() == 3) {
          ++compared;
          ASSERT_EQ(intra, cell[0] == 'I' || cell[0] == 'i' || cell[0] == 'A') << cell;
          ASSERT_EQ(skip, cell[0] == 'S') << cell;
          if (!intra && !skip) {
            // In a P picture an inter macroblock counts as forward even when its text lacks the
            // word, since there is no other direction to predict from.
            const bool forward = type.find("Forward ") != std::string::npos || pPicture;
            const bool backward = type.find("Backward ") != std::string::npos;
            ASSERT_EQ(cell[0], forward && backward ? 'X' : forward ? '>' : '<');
          }
          // The '=' marks field prediction, and intra macroblocks are left out whatever motion
          // type they print.
          ASSERT_EQ(Value(text, "motion type") == "MC_FIELD" && !intra, cell[2] == '=') << cell;
        }
        if (intra || !o.hasVectors) continue;
        // libavcodec exports field vectors in frame lines (a skipped
        // macroblock repeating field prediction doubled once more), and a
        // P macroblock without motion as a zero forward vector.
        const bool pairs = Value(text, "motion type") == "MC_FIELD";
        // A vertical component of 3 is compared as 6 under field prediction and as 12 when that
        // macroblock is skipped.
        const int scale = pairs ? (skip ? 4 : 2) : 1;
        std::ostringstream got, want;
        const auto vectors = VectorsOf(text);
        if (pPicture && (vectors.empty() || vectors.front().first != 'F')) got << " F(0,0)";
        // Only the vertical component is scaled; field lines do not change horizontal distances.
        for (const auto& [direction, v] : vectors) got << " " << direction << "(" << v.first << "," << scale * v.second << ")";
        // Indexing the map creates an empty list for a macroblock without exported vectors, so the
        // expected string is then empty as well.
        std::vector<AVMotionVector> list = exported[{c, row}];
        // Brings the list into the order of the view's text: a negative source, the past
        // reference, comes first, and within one source the upper half precedes the lower.
        std::stable_sort(list.begin(), list.end(), [](const AVMotionVector& a, const AVMotionVector& b) {
          return a.source != b.source ? a.source < b.source : a.dst_y < b.dst_y;
        });
        for (const AVMotionVector& v : list) {
          // Turns libavcodec's fraction into half samples. With a motion_scale of 2 the number
          // stays as it is, with 4 it is halved.
          const int x = v.motion_x * 2 / v.motion_scale, y = v.motion_y * 2 / v.motion_scale;
          want << (v.source < 0 ? " F" : " B") << "(" << x << "," << y << ")";
          // Dividing by the scale takes the value back to the units of the view's text, in which
          // the view's extremes are given.
          UpdateMvExtremes(expected, x, y / scale, address);
        }
        ASSERT_EQ(got.str(), want.str());
      }
    // Without exported vectors the expected extremes were never gathered, so the statistics of
    // such a picture are not compared.
    if (!o.hasVectors) continue;
    const FrameStatistics& s = p.stats;
    EXPECT_EQ(s.mbCount, p.width * p.height);
    // Each value is compared together with its address, so a right extreme credited to the wrong
    // macroblock fails too.
    EXPECT_EQ(std::tuple(s.maxMvX, s.maxMvXAddress, s.maxMvY, s.maxMvYAddress),
              std::tuple(expected.maxMvX, expected.maxMvXAddress, expected.maxMvY, expected.maxMvYAddress));
    EXPECT_EQ(std::tuple(s.minMvX, s.minMvXAddress, s.minMvY, s.minMvYAddress),
              std::tuple(expected.minMvX, expected.minMvXAddress, expected.minMvY, expected.minMvYAddress));
    EXPECT_EQ(std::tuple(s.maxMbBits, s.maxMbBitsAddress), std::tuple(expected.maxMbBits, expected.maxMbBitsAddress));
    EXPECT_EQ(std::tuple(s.maxQp, s.maxQpAddress, s.minQp, s.minQpAddress),
              std::tuple(expected.maxQp, expected.maxQpAddress, expected.minQp, expected.minQpAddress));
    // The expected sums are 64 bits wide, and the view's figures are widened to match them.
    EXPECT_EQ(std::tuple(int64_t{s.pictureBits}, int64_t{s.coefficientBits}, int64_t{s.mvBits}),
              std::tuple(size, residual, mv));
  }
  EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Mpeg2ViewStreams,
                         testing::Values("ves_mpeg1.m1v", "ves_mpeg2.m2v", "ves_mpeg2_interlaced.m2v",
                                         "ves_mpeg2_422.m2v", "ves_mpeg2_matrices.m2v", "ves_mpeg2_vbr_q5.m2v",
                                         "ves_mpeg2_table_one.m2v"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // googletest accepts only letters, digits and underscores in test
                           // names, so a file name with its dot cannot be used as it stands.
                           return test_support::FixtureTestName(info.param);
                         });

// Pins the factor of two between code and scale to fixed numbers, so the linear branch of the
// larger comparison does not rest on its own formula alone.
TEST(Mpeg2ViewStreams, LinearQuantiserCodesReadAsLibavcodecsScaleHalved) {
  // The stream made with -q:v 5: libavcodec's cells read 10.
  const std::vector<ShownPicture> shown = ShowStream("ves_mpeg2_vbr_q5.m2v");
  ASSERT_FALSE(shown.empty());
  const auto oracle = test_support::LavcOracleOfFile(test_support::TestDataPath("ves_mpeg2_vbr_q5.m2v"));
  // Asserted before the quantiser is read, since a stream without exported quantisers would make
  // the next check meaningless.
  ASSERT_TRUE(oracle.front().hasQp);
  EXPECT_EQ(oracle.front().QpAt(8, 8), 10);
  EXPECT_EQ(IntValue(shown.front().texts.front(), "quantizer"), 5);
}

// The trace's units by picture (decoding order): the fields of the headers
// in force, by unit name; an extension's start code and identifier (the
// trace's "Extension Data") go with the extension they start.
using Fields = std::map<std::string, int64_t>;
// Keeps a running set of headers and copies it at each picture header. A picture without a
// sequence or group header of its own thus carries the last one before it, as a decoder would
// apply it.
std::vector<std::map<std::string, Fields>> TracedPictures(const std::string& file) {
  std::vector<std::map<std::string, Fields>> pictures;
  std::map<std::string, Fields> current;
  Fields extensionStart;
  for (const auto& unit : spl_test::ReadTrace(file + ".trace.txt", {"Slice Header"})) {
    Fields fields;
    // emplace keeps the first value when a unit repeats a field name.
    for (const auto& [name, value] : unit.fields) fields.emplace(name, value);
    if (unit.name == "Extension Data") {
      // Held back until the next unit, which is the extension these fields introduce.
      extensionStart = fields;
      continue;
    }
    // insert does not overwrite, so the extension's own fields win over held ones of the same
    // name.
    if (unit.name.ends_with("Extension")) fields.insert(extensionStart.begin(), extensionStart.end());
    // Cleared after every other unit, so the held fields cannot reach a later extension.
    extensionStart.clear();
    if (unit.name == "Picture Header") {
      // A picture coding extension belongs to one picture only. If it stayed, a picture without
      // one would inherit its predecessor's.
      current.erase("Picture Coding Extension");
      current[unit.name] = fields;
      pictures.push_back(current);
    } else {
      current[unit.name] = fields;
      // The extension follows its picture header, after the copy was made, so it has to be added
      // to that copy as well.
      if (unit.name == "Picture Coding Extension" && !pictures.empty()) pictures.back()[unit.name] = fields;
    }
  }
  return pictures;
}

// Also the list of blocks the view may show: a block that is not named here makes at() throw and
// fails the test.
const std::map<std::string, std::string> kUnitOfBlock = {
    {"sequence_header() {", "Sequence Header"},
    {"sequence_extension() {", "Sequence Extension"},
    {"sequence_display_extension() {", "Sequence Display Extension"},
    {"group_of_pictures_header() {", "Group of Pictures Header"},
    {"picture_header() {", "Picture Header"},
    {"picture_coding_extension() {", "Picture Coding Extension"},
};

// The number a header line shows: start codes as their last byte (the trace
// reads the code after its prefix), identifiers in binary, anything else
// its leading decimal number.
int64_t ShownNumber(const HeaderLine& line) {
  // A line reading 0x000001B3 becomes 0xB3, or 179. The parse is hexadecimal, so it works with or
  // without the 0x.
  if (line.name.ends_with("start_code") || line.name == "sequence_header_code")
    return std::strtoll(line.value.c_str(), nullptr, 16) & 0xFF;
  // Base 2 stops at the first character that is neither 0 nor 1, so "1000" followed by a
  // description reads as 8.
  if (line.name == "extension_start_code_identifier") return std::strtoll(line.value.c_str(), nullptr, 2);
  return std::strtoll(line.value.c_str(), nullptr, 10);
}

// "intra_quantiser_matrix[07]" as the trace names it: "intra_quantiser_matrix[7]".
std::string TraceName(const std::string& name) {
  // Only a single index at the very end is rewritten; names without an index or with two, such as
  // "f_code[0][1]", are returned unchanged.
  const size_t open = name.find('[');
  if (open == std::string::npos || name.find(']') != name.size() - 1 || name.find("][") != std::string::npos)
    return name;
  return name.substr(0, open + 1) + std::to_string(std::atoi(name.c_str() + open + 1)) + "]";
}

class Mpeg2ViewHeaders : public testing::TestWithParam<const char*> {};

// Checks in both directions: each shown line must be in the trace with the same number, and the
// blocks shown must be exactly the mapped units traced for the picture. Fields that are traced but
// not shown are not reported.
TEST_P(Mpeg2ViewHeaders, EveryLineIsTheTracedFieldOfItsPicture) {
  const std::string file = GetParam();
  const std::vector<ShownPicture> shown = ShowStream(file);
  const auto traced = TracedPictures(file);
  // The trace is in decoding order and the shown pictures are in order of delivery, which differ
  // once B pictures occur. This gives the trace index for each delivered picture.
  const std::vector<size_t> units = UnitOfEachPicture(file);
  ASSERT_EQ(shown.size(), units.size());
  int values = 0, absent = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE("picture " + std::to_string(i));
    ASSERT_LT(units[i], traced.size());
    const auto& t = traced[units[i]];
    // Gathers the blocks that had at least one valued line. Set and map counts are 0 or 1, so
    // comparing them below compares presence.
    std::set<std::string> blocks;
    for (const HeaderLine& line : shown[i].headers) {
      SCOPED_TRACE(line.block + " " + line.name + " = " + line.value);
      blocks.insert(line.block);
      const auto unit = t.find(kUnitOfBlock.at(line.block));
      ASSERT_NE(unit, t.end()) << "a block the picture does not have";
      const auto field = unit->second.find(TraceName(line.name));
      // "na" claims that the stream does not carry the field, so here the trace must lack it.
      if (line.value == "na") {
        EXPECT_EQ(field, unit->second.end()) << "\"na\", but traced";
        ++absent;
        continue;
      }
      ASSERT_NE(field, unit->second.end()) << "shown, but not traced";
      EXPECT_EQ(ShownNumber(line), field->second);
      ++values;
    }
    // Every traced header of the picture has its block.
    for (const auto& [block, unit] : kUnitOfBlock)
      EXPECT_EQ(blocks.count(block), t.count(unit)) << unit;
  }
  // Both kinds of line must have occurred, or one branch of the loop would have passed without
  // testing anything.
  EXPECT_GT(values, 0);
  EXPECT_GT(absent, 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Mpeg2ViewHeaders,
                         testing::Values("ves_mpeg2.m2v", "ves_mpeg2_interlaced.m2v", "ves_mpeg2_422.m2v",
                                         "ves_mpeg2_matrices.m2v"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return test_support::FixtureTestName(info.param);
                         });

// The matrices are compared as multisets, so the order in which the view lists the coefficients
// plays no part, while a missing, extra or repeated value still fails.
TEST(Mpeg2ViewHeaders, MatricesFixtureShowsBothLoadedMatrices) {
  const std::vector<ShownPicture> shown = ShowStream("ves_mpeg2_matrices.m2v");
  ASSERT_FALSE(shown.empty());
  std::multiset<int> intra, nonIntra;
  for (const HeaderLine& line : shown.front().headers) {
    // The prefix test keeps the two apart, because "non_intra_quantiser_matrix[" contains the
    // other name but does not start with it.
    if (line.name.starts_with("intra_quantiser_matrix[")) intra.insert(std::atoi(line.value.c_str()));
    if (line.name.starts_with("non_intra_quantiser_matrix[")) nonIntra.insert(std::atoi(line.value.c_str()));
  }
  std::multiset<int> eightTo71, sixteenTo79;
  // 64 consecutive values each: 8 to 8 + 63 = 71, and 16 to 16 + 63 = 79.
  for (int i = 0; i < 64; ++i) eightTo71.insert(8 + i), sixteenTo79.insert(16 + i);
  EXPECT_EQ(intra, eightTo71);
  EXPECT_EQ(nonIntra, sixteenTo79);
}

// MPEG-1 has no trace: its first picture's sequence and picture headers
// against the stream library's own parse of the same bytes.
TEST(Mpeg2ViewHeaders, Mpeg1HeadersAreTheStreamLibrarysParse) {
  const std::vector<ShownPicture> shown = ShowStream("ves_mpeg1.m1v");
  ASSERT_FALSE(shown.empty());
  const std::vector<uint8_t> stream = test_support::ReadTestData("ves_mpeg1.m1v");
  SPL_VES::VESSeqHdr sh;
  ASSERT_TRUE(sh.Parse(stream.data(), static_cast<uint32_t>(stream.size())));
  const ShownPicture& p = shown.front();
  const std::string block = "sequence_header() {";
  // Takes the leading number of a line, so any explanation printed after it is ignored.
  auto number = [&](const std::string& name) { return std::atoll(p.Header(block, name).c_str()); };
  EXPECT_EQ(number("horizontal_size_value"), sh.horizontal_size_value);
  EXPECT_EQ(number("vertical_size_value"), sh.vertical_size_value);
  EXPECT_EQ(number("aspect_ratio_information"), sh.aspect_ratio_information);
  EXPECT_EQ(number("frame_rate_code"), sh.frame_rate_code);
  EXPECT_EQ(number("bit_rate_value"), sh.bit_rate_value);
  EXPECT_EQ(number("vbv_buffer_size_value"), sh.vbv_buffer_size);
  EXPECT_EQ(number("constrained_parameters_flag"), sh.constrained_parameters_flag);
  EXPECT_EQ(number("load_intra_quantiser_matrix"), sh.load_intra_quantiser_matrix);
  EXPECT_EQ(number("load_non_intra_quantiser_matrix"), sh.load_non_intra_quantiser_matrix);
  // MPEG-1 has no extensions, so neither block may appear in the tree.
  EXPECT_EQ(p.Header("sequence_extension() {", "profile_and_level_indication"), "(none)");
  EXPECT_EQ(p.Header("picture_coding_extension() {", "picture_structure"), "(none)");
  for (const ShownPicture& picture : shown) EXPECT_EQ(picture.description.videoStreamType, "MPEG1");
}

// ffprobe's profile names for the MPEG-2 profiles the fixtures use.
std::string FfprobeProfile(const std::string& ours) {
  // The view writes this profile without colons, since its profile and level are themselves joined
  // by one.
  if (ours == "422") return "4:2:2";
  return ours;
}

class Mpeg2ViewDescription : public testing::TestWithParam<const char*> {};

// Every picture's description is checked, not just the first, against the single row ffprobe wrote
// for the stream.
TEST_P(Mpeg2ViewDescription, SizeProfileAndLevelAreFfprobes) {
  const std::string file = GetParam();
  const std::vector<ShownPicture> shown = ShowStream(file);
  ASSERT_FALSE(shown.empty());
  std::ifstream csv(test_support::TestDataPath(file + ".streams.csv"));
  std::string header, row;
  // The first line holds the column names and is dropped; the second is the stream's row.
  std::getline(csv, header);
  std::getline(csv, row);
  std::vector<std::string> cells;
  std::istringstream split(row);
  for (std::string cell; std::getline(split, cell, ',');) cells.push_back(cell);
  ASSERT_GE(cells.size(), 8u);
  // Columns are used by position: 3 is the codec, 4 the profile, 5 the level, 6 and 7 the size,
  // and 9 the field order.
  const bool mpeg1 = cells[3] == "mpeg1video";
  for (const ShownPicture& p : shown) {
    ASSERT_EQ(p.described, S_OK);
    const StreamDescription& d = p.description;
    EXPECT_EQ(d.videoStreamType, mpeg1 ? "MPEG1" : "MPEG2");
    EXPECT_EQ(std::to_string(d.width), cells[6]);
    EXPECT_EQ(std::to_string(d.height), cells[7]);
    // MPEG-1 has no profile, level or interlace flag in its headers, so fixed words are expected
    // and ffprobe's columns are not consulted.
    if (mpeg1) {
      EXPECT_EQ(d.profileLevel, "unspecified");
      EXPECT_EQ(d.interlace, "no");
      continue;
    }
    // Splits "Main:Main" at the colon: the part before it is the profile, the part after it the
    // level.
    const std::string profile = d.profileLevel.substr(0, d.profileLevel.find(':'));
    EXPECT_EQ(FfprobeProfile(profile), cells[4]);
    const int level = std::atoi(cells[5].c_str());
    // ffprobe gives the level as a number that is about to index the table of names, so its range
    // is checked first.
    ASSERT_GE(level, 0);
    ASSERT_LT(level, 16);
    EXPECT_EQ(d.profileLevel.substr(d.profileLevel.find(':') + 1), syntax_names::Mpeg2LevelNames[size_t(level)]);
    // Any field order other than "progressive" counts as interlaced.
    EXPECT_EQ(d.interlace, cells[9] == "progressive" ? "no" : "yes");
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Mpeg2ViewDescription,
                         testing::Values("ves_mpeg1.m1v", "ves_mpeg2.m2v", "ves_mpeg2_interlaced.m2v",
                                         "ves_mpeg2_422.m2v", "ves_mpeg2_matrices.m2v"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return test_support::FixtureTestName(info.param);
                         });

}  // namespace
