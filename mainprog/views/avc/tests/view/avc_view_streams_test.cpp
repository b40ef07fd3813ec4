// The H.264 view on Caldrith's records of real streams, fetched inside each
// picture's delivery as the graph manager does, against libavcodec decoding
// the same stream in the test process and the streams' header traces and
// ffprobe outputs.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "mainprog/views/avc/tests/view/avc_view_harness.h"
#include "outside/common/tests/decoder_chain.h"
#include "outside/common/tests/decoder_test_support.h"
#include "spl/tests/trace_oracle.h"
#include "tests/support/lavc_oracle.h"
#include "tests/support/test_data.h"

namespace {

using namespace avc_view_test;
using namespace outside_test;

constexpr int64_t kFrame = 400000;  // 25 pictures a second, in 100 ns units

// What the view said about one delivered picture.
struct ShownPicture {
  int width = 0, height = 0, interlace = 0;
  std::vector<std::string> texts;  // by display slot
  FrameStatistics stats;
  std::vector<std::string> boundaries;
  StreamDescription description;
  HRESULT described = E_FAIL;
};

std::vector<ShownPicture> ShowStream(const std::string& file) {
  std::vector<ShownPicture> shown;
  DecoderChain chain(InputTypeFor(file, outside::VideoCodec::H264, kFrame), true, PacketSamples(file, kFrame));
  EXPECT_EQ(chain.connected, S_OK);
  if (chain.connected != S_OK) return shown;
  SettingsStore settings;
  AvcView view;
  EXPECT_EQ(view.Connect(static_cast<IBaseFilter*>(chain.decoder.Get()), &settings), S_OK);
  chain.sink->onReceive = [&](IMediaSample*) {
    ShownPicture p;
    EXPECT_EQ(view.FetchPictureData(), S_OK);
    // The picture's size from the geometry: the last macroblock inside.
    for (int c = 0;; ++c) {
      RECT r;
      view.GetMbRect(&r, 16 * c, 0);
      if (c > 0 && r.left == 0) break;
      p.width = c + 1;
    }
    for (int row = 0;; ++row) {
      RECT r;
      view.GetMbRect(&r, 0, 16 * row);
      if (row > 0 && r.top == 0) break;
      p.height = row + 1;
    }
    p.interlace = view.IsInterlacedPicture();
    for (int row = 0; row < p.height; ++row)
      for (int c = 0; c < p.width; ++c) {
        std::string text;
        view.GetMbInfoText(16 * c, 16 * row, &text);
        p.texts.push_back(std::move(text));
      }
    EXPECT_EQ(view.GetStatistics(&p.stats), S_OK);
    RecordingCanvas canvas;
    EXPECT_EQ(view.DrawSliceBoundaries(canvas), S_OK);
    for (const std::string& call : canvas.Calls())
      if (call.starts_with("MoveTo") || call.starts_with("LineTo")) p.boundaries.push_back(call);
    p.described = view.GetFileInfoText(&p.description);
    shown.push_back(std::move(p));
  };
  EXPECT_TRUE(chain.PlayToEnd());
  chain.sink->onReceive = nullptr;
  return shown;
}

// The value after "label: " on the text's line starting with `label`.
std::string Value(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return "(none)";
  const size_t from = text.find(": ", at) + 2;
  return text.substr(from, text.find('\n', from) - from);
}

// The vector of 4×4 block (row, column) of list `list` from the text's
// "mvL0"/"mvL1" rows, as "x,y".
std::string VectorIn(const std::string& text, int list, int row, int column) {
  size_t at = text.find(list == 0 ? "mvL0           : \n" : "mvL1           : \n");
  if (at == std::string::npos) return "(no list)";
  at = text.find('\n', at) + 1;
  for (int r = 0; r < row; ++r) at = text.find('\n', at) + 1;
  std::istringstream line(text.substr(at, text.find('\n', at) - at));
  std::string entry;
  for (int k = 0; k <= column; ++k) std::getline(line, entry, '|');
  int x = 0, y = 0;
  sscanf(entry.c_str(), "%d,%d", &x, &y);
  return std::to_string(x) + "," + std::to_string(y);
}

// Whether the text shows a B_8x8 macroblock whose 8×8 block (row, column)
// does not predict from `list` (its "sub_pdir" entry names the other list).
bool BlockLeavesListOut(const std::string& text, int list, int row, int column) {
  if (text.find("Inter(B_8x8)") == std::string::npos) return false;
  size_t at = text.find("sub_pdir       : ");
  if (at == std::string::npos) return false;
  for (int r = 0; r < row; ++r) at = text.find('\n', at) + 1;
  at = text.find(": ", at) + 2;
  std::istringstream line(text.substr(at, text.find('\n', at) - at));
  std::string entry;
  for (int k = 0; k <= column; ++k) line >> entry;
  return entry == (list == 0 ? "Pred_L1" : "Pred_L0");
}

// The storage index of a macroblock at frame row `row`: a field pair keeps
// the top field's rows above the bottom field's.
int StorageIndex(const ShownPicture& p, int column, int row) {
  const int storageRow = p.interlace == 1 ? (row % 2) * (p.height / 2) + row / 2 : row;
  return storageRow * p.width + column;
}

struct Extreme {
  int value = 0, address = 0;
};

class AvcViewStreams : public testing::TestWithParam<const char*> {};

TEST_P(AvcViewStreams, QuantisersVectorsTypesAndExtremesAreLibavcodecs) {
  const std::string file = GetParam();
  const std::vector<ShownPicture> shown = ShowStream(file);
  test_support::LavcOptions options;
  options.macroblockCells = true;
  const std::vector<test_support::LavcPicture> oracle =
      test_support::LavcOracleOfFile(test_support::TestDataPath(file), options);
  ASSERT_EQ(shown.size(), oracle.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE("picture " + std::to_string(i));
    const ShownPicture& p = shown[i];
    const test_support::LavcPicture& o = oracle[i];
    ASSERT_EQ(p.width, (o.width + 15) / 16);
    ASSERT_EQ(p.texts.size(), size_t(p.width) * size_t(p.height));
    auto text = [&](int column, int row) -> const std::string& { return p.texts[size_t(row * p.width + column)]; };

    // Every macroblock's QP is compared, and the vectors of every P and B picture.
    ASSERT_EQ(o.qp.size(), p.texts.size());
    if (o.type != 'I') {
      ASSERT_FALSE(o.vectors.empty());
    }
    Extreme maxQp, minQp{64, 0};
    for (const test_support::LavcQpBlock& b : o.qp) {
      const int column = b.x / 16, row = b.y / 16;
      ASSERT_EQ(Value(text(column, row), "quant_param"), std::to_string(b.qp)) << "macroblock " << column << "," << row;
    }
    // Extremes in the view's order: storage order, the later of equal minima.
    for (int index = 0; index < p.width * p.height; ++index) {
      const int column = index % p.width, storageRow = index / p.width;
      const int row = p.interlace == 1 ? (storageRow < p.height / 2 ? 2 * storageRow
                                                                      : 2 * (storageRow - p.height / 2) + 1)
                                       : storageRow;
      const int qp = o.QpAt(16 * column, 16 * row);
      if (qp < 0) continue;
      if (qp > maxQp.value) maxQp = {qp, index};
      if (qp <= minQp.value) minQp = {qp, index};
    }
    EXPECT_EQ(p.stats.maxQp, maxQp.value);
    EXPECT_EQ(p.stats.maxQpAddress, maxQp.address);
    EXPECT_EQ(p.stats.minQp, minQp.value);
    EXPECT_EQ(p.stats.minQpAddress, minQp.address);

    Extreme minX, minY, maxX, maxY;
    std::vector<std::pair<int, const AVMotionVector*>> byAddress;
    for (const AVMotionVector& v : o.vectors) {
      const int x0 = v.dst_x - v.w / 2, y0 = v.dst_y - v.h / 2;
      const int column = x0 / 16, row = y0 / 16;
      const int list = v.source > 0 ? 1 : 0;
      const int mx = v.motion_x * 4 / v.motion_scale, my = v.motion_y * 4 / v.motion_scale;
      // libavcodec exports both lists of a B_8x8 macroblock whatever its
      // sub-macroblocks use; the record knows which list each one uses.
      if (BlockLeavesListOut(text(column, row), list, (y0 % 16) / 8, (x0 % 16) / 8)) continue;
      ASSERT_EQ(VectorIn(text(column, row), list, (y0 % 16) / 4, (x0 % 16) / 4),
                std::to_string(mx) + "," + std::to_string(my))
          << "block at " << x0 << "," << y0 << "\n"
          << text(column, row);
      byAddress.push_back({StorageIndex(p, column, row), &v});
    }
    std::stable_sort(byAddress.begin(), byAddress.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [address, v] : byAddress) {
      const int mx = v->motion_x * 4 / v->motion_scale, my = v->motion_y * 4 / v->motion_scale;
      if (mx > maxX.value) maxX = {mx, address};
      if (my > maxY.value) maxY = {my, address};
      if (mx < minX.value) minX = {mx, address};
      if (my < minY.value) minY = {my, address};
    }
    EXPECT_EQ(p.stats.maxMvX, maxX.value);
    EXPECT_EQ(p.stats.maxMvXAddress, maxX.address);
    EXPECT_EQ(p.stats.maxMvY, maxY.value);
    EXPECT_EQ(p.stats.maxMvYAddress, maxY.address);
    EXPECT_EQ(p.stats.minMvX, minX.value);
    EXPECT_EQ(p.stats.minMvXAddress, minX.address);
    EXPECT_EQ(p.stats.minMvY, minY.value);
    EXPECT_EQ(p.stats.minMvYAddress, minY.address);

    ASSERT_FALSE(o.cells.empty());
    for (int row = 0; row < p.height; ++row)
      for (int column = 0; column < p.width; ++column) {
        const std::string cell = o.CellAt(column, row);
        ASSERT_FALSE(cell.empty());
        const bool intra = std::string("PiIA").find(cell[0]) != std::string::npos;
        ASSERT_EQ(Value(text(column, row), "mb_type        : I").substr(0, 5), intra ? "Intra" : "Inter")
            << "cell \"" << cell << "\" of macroblock " << column << "," << row;
      }
  }
}

// The slice starts of every access unit in the header trace, in decoding
// order; a frame picture's slices start again at 0.
std::vector<std::vector<int>> TracedSliceStarts(const std::string& file) {
  std::vector<std::vector<int>> pictures;
  for (const auto& unit : spl_test::ReadTrace(file + ".trace.txt", {})) {
    if (unit.name != "Slice Header") continue;
    for (const auto& [name, value] : unit.fields)
      if (name == "first_mb_in_slice") {
        if (value == 0) pictures.emplace_back();
        if (!pictures.empty()) pictures.back().push_back(int(value));
      }
  }
  return pictures;
}

// The boundary lines a picture of `width` macroblocks shows for slices
// starting at `starts`: both sides of every border between two slices.
std::vector<std::string> ExpectedBoundaries(const std::vector<int>& starts, int width, int height) {
  auto slice = [&](int c, int r) {
    return int(std::upper_bound(starts.begin(), starts.end(), r * width + c) - starts.begin());
  };
  std::vector<std::string> lines;
  auto line = [&](int x0, int y0, int x1, int y1) {
    lines.push_back("MoveTo " + std::to_string(x0) + " " + std::to_string(y0));
    lines.push_back("LineTo " + std::to_string(x1) + " " + std::to_string(y1));
  };
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      const int x = 16 * c, y = 16 * r, s = slice(c, r);
      if (c > 0 && slice(c - 1, r) != s) line(x, y, x, y + 16), line(x + 1, y, x + 1, y + 16);
      if (c < width - 1 && slice(c + 1, r) != s) line(x + 16, y, x + 16, y + 16), line(x + 15, y, x + 15, y + 16);
      if (r > 0 && slice(c, r - 1) != s) line(x, y, x + 16, y), line(x, y + 1, x + 16, y + 1);
      if (r < height - 1 && slice(c, r + 1) != s) line(x, y + 16, x + 16, y + 16), line(x, y + 15, x + 16, y + 15);
    }
  return lines;
}

TEST_P(AvcViewStreams, SliceBoundariesSitWhereEachSliceStarts) {
  const std::string file = GetParam();
  const std::vector<ShownPicture> shown = ShowStream(file);
  const std::vector<std::vector<int>> traced = TracedSliceStarts(file);
  ASSERT_FALSE(shown.empty());
  for (size_t i = 0; i < shown.size(); ++i) {
    const ShownPicture& p = shown[i];
    if (p.interlace == 1) continue;  // a field pair's slices restart in its second field
    // Pictures leave in display order: the picture matches one access unit's slices.
    bool matched = false;
    for (const std::vector<int>& starts : traced)
      matched = matched || p.boundaries == ExpectedBoundaries(starts, p.width, p.height);
    EXPECT_TRUE(matched) << "picture " << i << ": " << p.boundaries.size() / 2 << " lines";
    if (file == "es_h264_1080.264" || file == "es_h264_slices8.264") {
      EXPECT_FALSE(p.boundaries.empty());
    }
  }
}

// FILE.streams.csv's second line, split at commas.
std::map<std::string, std::string> ProbedStream(const std::string& file) {
  std::ifstream in(test_support::TestDataPath(file + ".streams.csv"));
  std::string header, row;
  std::getline(in, header);
  std::getline(in, row);
  std::map<std::string, std::string> fields;
  std::istringstream names(header), values(row);
  std::string name, value;
  while (std::getline(names, name, ',') && std::getline(values, value, ',')) fields[name] = value;
  return fields;
}

TEST_P(AvcViewStreams, DescriptionIsFfprobesStream) {
  const std::string file = GetParam();
  const std::vector<ShownPicture> shown = ShowStream(file);
  const std::map<std::string, std::string> probed = ProbedStream(file);
  ASSERT_FALSE(shown.empty());
  const int level = std::stoi(probed.at("level"));
  for (const ShownPicture& p : shown) {
    EXPECT_EQ(p.described, S_OK);
    EXPECT_EQ(p.description.videoStreamType, "AVC/H.264");
    EXPECT_EQ(p.description.width, std::stoi(probed.at("width")));
    EXPECT_EQ(p.description.height, std::stoi(probed.at("height")));
    EXPECT_EQ(p.description.profileLevel,
              probed.at("profile") + ":" + std::to_string(level / 10) + "." + std::to_string(level % 10));
    EXPECT_DOUBLE_EQ(p.description.declaredFrameRate, 25.0);
    EXPECT_EQ(p.description.interlace, probed.at("field_order") == "progressive" ? "no" : "yes");
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AvcViewStreams,
                         testing::Values("es_h264.264", "es_h264_slices8.264", "es_h264_interlaced.264",
                                         "es_h264_cavlc_id3.264", "es_h264_1080.264", "es_h264_422_1080.264"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return test_support::FixtureTestName(info.param);
                         });

}  // namespace
