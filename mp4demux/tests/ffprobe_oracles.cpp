/*
 * Turns saved CSV tables into the streams, packets and frames that tests compare with. Streams
 * reads one table per fixture and adds two strings from a table shared by the fixtures. Packets
 * and Frames get their track IDs through TrackIDs, which calls Streams, so they need the stream
 * table as well as their own. Rows keep the order of the tables.
 */
#include "mp4demux/tests/ffprobe_oracles.h"

#include <gtest/gtest.h>

#include "tests/support/test_data.h"

namespace mp4demux::testing {
namespace {

using test_support::CsvColumn;
using test_support::ReadCsv;

// Base 0 takes the base from the prefix: "0x2" gives 2, "12" gives 12, but "010" is octal and
// gives 8. An empty cell counts as 0; text that does not start with a number throws.
int64_t Number(const std::string& text) { return text.empty() ? 0 : std::stoll(text, nullptr, 0); }

// Stream index -> track ID.
std::map<int, int32_t> TrackIDs(const std::string& fixture) {
  std::map<int, int32_t> ids;
  // size() is read before the new entry goes in, so the keys run 0, 1, 2 in table order.
  for (const OracleStream& s : Streams(fixture)) ids[static_cast<int>(ids.size())] = s.trackID;
  return ids;
}

}  // namespace

std::vector<OracleStream> Streams(const std::string& fixture) {
  const auto rows = ReadCsv("mp4demux/" + fixture + ".streams.csv");
  const auto id = CsvColumn(rows, "id"), type = CsvColumn(rows, "codec_type"), name = CsvColumn(rows, "codec_name");
  const auto w = CsvColumn(rows, "width"), h = CsvColumn(rows, "height");
  const auto rate = CsvColumn(rows, "sample_rate"), ch = CsvColumn(rows, "channels");
  std::vector<OracleStream> streams;
  for (size_t i = 0; i < id.size(); ++i)
    streams.push_back({static_cast<int32_t>(Number(id[i])), type[i], name[i], static_cast<int32_t>(Number(w[i])),
                       static_cast<int32_t>(Number(h[i])), static_cast<int32_t>(Number(rate[i])),
                       static_cast<int32_t>(Number(ch[i])), "", ""});
  // Rows that are short, belong to another fixture or name a stream out of range are passed over.
  // A stream without a row keeps its empty strings, and a later row for the same stream replaces
  // an earlier one.
  for (const auto& row : ReadCsv("mp4demux/config.csv")) {
    if (row.size() < 4 || row[0] != fixture) continue;
    const size_t index = static_cast<size_t>(Number(row[1]));
    if (index < streams.size()) {
      streams[index].aspect = row[2];
      streams[index].extradata = row[3];
    }
  }
  return streams;
}

std::vector<OraclePacket> Packets(const std::string& fixture) {
  const auto ids = TrackIDs(fixture);
  const auto rows = ReadCsv("mp4demux/" + fixture + ".packets.csv");
  const auto stream = CsvColumn(rows, "stream_index"), type = CsvColumn(rows, "codec_type");
  const auto pts = CsvColumn(rows, "pts"), size = CsvColumn(rows, "size"), pos = CsvColumn(rows, "pos");
  const auto flags = CsvColumn(rows, "flags");
  std::vector<OraclePacket> packets;
  // The flags are read by position: "K_" is a key packet that is kept, "_D" a discarded one that
  // is no key. A stream index with no track ID throws from at().
  for (size_t i = 0; i < stream.size(); ++i)
    packets.push_back({ids.at(static_cast<int>(Number(stream[i]))), type[i], Number(pts[i]),
                       static_cast<uint32_t>(Number(size[i])), static_cast<uint64_t>(Number(pos[i])),
                       !flags[i].empty() && flags[i][0] == 'K', flags[i].size() > 1 && flags[i][1] == 'D'});
  return packets;
}

std::vector<OracleFrame> Frames(const std::string& fixture) {
  const auto ids = TrackIDs(fixture);
  const auto rows = ReadCsv("mp4demux/" + fixture + ".frames.csv");
  const auto stream = CsvColumn(rows, "stream_index"), pict = CsvColumn(rows, "pict_type");
  const auto pos = CsvColumn(rows, "pkt_pos");
  std::vector<OracleFrame> frames;
  // Counts the frames seen so far per track, from 0: rows of tracks 1, 2, 1 get the numbers 0, 0,
  // 1.
  std::map<int32_t, int32_t> shown;
  for (size_t i = 0; i < stream.size(); ++i) {
    const int32_t track = ids.at(static_cast<int>(Number(stream[i])));
    frames.push_back({track, pict[i].empty() ? '?' : pict[i][0], static_cast<uint64_t>(Number(pos[i])),
                      shown[track]++});
  }
  return frames;
}

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  // Two digits make a byte, and a last odd digit is dropped: "0a1" gives the single byte 10.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

}  // namespace mp4demux::testing
