#pragma once
// A fixture's video pictures as a frame-index source would list them, from
// its committed ffprobe oracles: stream order is the video packets in file
// order, each typed by the frame decoded from it.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "mainprog/backend/tests/table_source.h"
#include "tests/support/test_data.h"

struct OraclePictures {
  std::vector<TablePicture> pictures;  // stream order, number = position
  std::vector<int32_t> displayRow;     // each picture's row in frames.csv (display order)
  std::vector<int64_t> pts;            // each picture's pts, as stored
};

inline OraclePictures ReadOraclePictures(const std::string& fixture) {
  const auto frames = test_support::ReadCsv(fixture + ".frames.csv");
  const auto positions = test_support::CsvColumn(frames, "pkt_pos");
  const auto types = test_support::CsvColumn(frames, "pict_type");
  std::map<int64_t, std::pair<int32_t, std::string>> byPosition;
  for (size_t i = 0; i < positions.size(); ++i)
    byPosition[std::stoll(positions[i])] = {static_cast<int32_t>(i), types[i]};

  const auto packets = test_support::ReadCsv(fixture + ".packets.csv");
  const auto kinds = test_support::CsvColumn(packets, "codec_type");
  const auto pos = test_support::CsvColumn(packets, "pos");
  const auto sizes = test_support::CsvColumn(packets, "size");
  const auto pts = test_support::CsvColumn(packets, "pts");
  OraclePictures out;
  for (size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i] != "video") continue;
    TablePicture p;
    p.offset = std::stoll(pos[i]);
    p.size = std::stoll(sizes[i]);
    p.number = static_cast<int32_t>(out.pictures.size());
    const auto frame = byPosition.find(p.offset);
    const std::string type = frame == byPosition.end() ? "I" : frame->second.second;
    p.type = type == "P" ? 1 : type == "B" ? 2 : 0;
    out.pictures.push_back(p);
    out.displayRow.push_back(frame == byPosition.end() ? -1 : frame->second.first);
    out.pts.push_back(pts[i].empty() ? 0 : std::stoll(pts[i]));
  }
  return out;
}
