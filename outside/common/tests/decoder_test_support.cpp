/*
 * Turns recorded streams and the tables beside them into scripted input and expected results for
 * the decoder tests. The positions of the video packets both cut a stream into samples and number
 * the packet behind each picture, so sample i and unit i stand for the same packet. Expected
 * hashes are read from framemd5 text and matched against hashes of the delivered bytes, whose
 * planes are first put in the order that was hashed.
 */
#include "outside/common/tests/decoder_test_support.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

extern "C" {
#include <libavutil/md5.h>
}

#include "tests/support/test_data.h"

namespace outside_test {

using test_support::CsvColumn;
using test_support::ReadCsv;
using test_support::ReadTestData;

namespace {

// Only video rows count, so the place of a position in the result is the packet's number among
// video packets.
std::vector<int64_t> VideoPacketPositions(const std::string& file) {
  auto rows = ReadCsv(file + ".packets.csv");
  std::vector<int64_t> positions;
  const auto types = CsvColumn(rows, "codec_type");
  const auto pos = CsvColumn(rows, "pos");
  for (size_t i = 0; i < pos.size(); ++i)
    if (types[i] == "video") positions.push_back(std::stoll(pos[i]));
  return positions;
}

// Looks for the start code 00 00 01 and the byte after it, so it needs four bytes. In H.264 the
// low five bits give the unit type: 0x65 gives 5, a slice of an IDR picture, while 0x67 gives 7, a
// parameter set. In MPEG video a zero byte there marks a picture.
bool IsPictureStart(const std::vector<uint8_t>& b, size_t i, outside::VideoCodec codec) {
  if (i + 3 >= b.size() || b[i] != 0 || b[i + 1] != 0 || b[i + 2] != 1) return false;
  if (codec == outside::VideoCodec::H264) {
    const int type = b[i + 3] & 0x1F;
    return type == 1 || type == 5;
  }
  return b[i + 3] == 0x00;
}

}  // namespace

std::vector<dshow_test::ScriptedSample> PacketSamples(const std::string& file, int64_t frameDuration) {
  const std::vector<uint8_t> bytes = ReadTestData(file);
  const std::vector<int64_t> pos = VideoPacketPositions(file);
  std::vector<dshow_test::ScriptedSample> samples;
  for (size_t i = 0; i < pos.size(); ++i) {
    const size_t from = size_t(pos[i]);
    // A packet runs to the start of the next, the last one to the end of the file. Positions 0 and
    // 5000 in a file of 12000 bytes give samples of 5000 and 7000 bytes. Positions must rise.
    const size_t to = i + 1 < pos.size() ? size_t(pos[i + 1]) : bytes.size();
    dshow_test::ScriptedSample s;
    s.bytes.assign(bytes.begin() + ptrdiff_t(from), bytes.begin() + ptrdiff_t(to));
    // Times number the packets as stored, which is decoding order.
    s.start = int64_t(i) * frameDuration;
    s.stop = *s.start + frameDuration;
    s.sync = i == 0;
    samples.push_back(std::move(s));
  }
  return samples;
}

// `size` must not be zero, or the loop would never advance. A file of 10000 bytes cut at 4096
// gives 4096, 4096 and 1808.
std::vector<dshow_test::ScriptedSample> PiecesOf(const std::string& file, size_t size) {
  const std::vector<uint8_t> bytes = ReadTestData(file);
  std::vector<dshow_test::ScriptedSample> samples;
  for (size_t at = 0; at < bytes.size(); at += size) {
    dshow_test::ScriptedSample s;
    s.bytes.assign(bytes.begin() + ptrdiff_t(at), bytes.begin() + ptrdiff_t(std::min(bytes.size(), at + size)));
    if (at == 0) {
      s.start = 0;
      s.sync = true;
    }
    samples.push_back(std::move(s));
  }
  return samples;
}

CMediaType InputTypeFor(const std::string& file, outside::VideoCodec codec, int64_t frameDuration) {
  const std::vector<uint8_t> bytes = ReadTestData(file);
  // Everything before the first picture becomes the type's header bytes; if no picture is found,
  // that is the whole file.
  size_t first = 0;
  while (first < bytes.size() && !IsPictureStart(bytes, first, codec)) ++first;
  auto streams = ReadCsv(file + ".streams.csv");
  outside::VideoStreamFacts facts;
  facts.codec = codec;
  facts.width = uint32_t(std::stoul(CsvColumn(streams, "width").at(0)));
  facts.height = uint32_t(std::stoul(CsvColumn(streams, "height").at(0)));
  facts.avgTimePerFrame = frameDuration;
  // The span only points into `bytes`, which has to live until the media type is made.
  facts.headers = std::span<const uint8_t>(bytes.data(), first);
  CMediaType mt;
  outside::MakeVideoMediaType(facts, &mt);
  return mt;
}

// Maps each picture's packet position to that packet's number. Packets at 0, 900 and 1500 with
// pictures from 0, 1500 and 900 give 0, 2, 1. A position that no video packet has makes `at`
// throw.
std::vector<size_t> UnitOfEachPicture(const std::string& file) {
  const std::vector<int64_t> pos = VideoPacketPositions(file);
  std::map<int64_t, size_t> rank;
  for (size_t i = 0; i < pos.size(); ++i) rank[pos[i]] = i;
  std::vector<size_t> units;
  for (const auto& cell : CsvColumn(ReadCsv(file + ".frames.csv"), "pkt_pos")) units.push_back(rank.at(std::stoll(cell)));
  return units;
}

std::vector<std::string> FrameMd5(const std::string& oracleFile) {
  const std::vector<uint8_t> bytes = ReadTestData(oracleFile);
  std::istringstream text(std::string(bytes.begin(), bytes.end()));
  std::vector<std::string> hashes;
  std::string line;
  while (std::getline(text, line)) {
    if (line.empty() || line[0] == '#') continue;
    // The hash is the last field of a framemd5 row, padded with spaces in front; lines starting
    // with '#' are its header.
    const size_t comma = line.rfind(',');
    if (comma == std::string::npos) continue;
    std::string hash = line.substr(comma + 1);
    hash.erase(0, hash.find_first_not_of(' '));
    hashes.push_back(hash);
  }
  return hashes;
}

std::string Md5Hex(const uint8_t* data, size_t size) {
  uint8_t digest[16];
  av_md5_sum(digest, data, size);
  char text[33];
  // Each call writes two digits and a terminator, which the next call overwrites; the last
  // terminator fills the 33rd byte.
  for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
  return std::string(text, 32);
}

// Swaps the two chroma planes. At 4 by 2 there are 8 luma bytes, then V in bytes 8 and 9 and U in
// 10 and 11. Width and height must be even and rows unpadded.
std::vector<uint8_t> Yv12AsI420(const std::vector<uint8_t>& yv12, int width, int height) {
  const size_t luma = size_t(width) * size_t(height), chroma = luma / 4;
  std::vector<uint8_t> out(yv12.begin(), yv12.begin() + ptrdiff_t(luma));
  out.insert(out.end(), yv12.begin() + ptrdiff_t(luma + chroma), yv12.begin() + ptrdiff_t(luma + 2 * chroma));
  out.insert(out.end(), yv12.begin() + ptrdiff_t(luma), yv12.begin() + ptrdiff_t(luma + chroma));
  return out;
}

HRESULT StoreIntSetting(IModuleConfig* config, const GUID& id, int32_t value) {
  ComPtr<IParamConfig> param;
  HRESULT hr = config->GetParamConfig(&id, param.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_INT;
  v.intVal = value;
  hr = param->SetValue(&v, FALSE);
  if (FAILED(hr)) return hr;
  VARIANT error;
  VariantInit(&error);
  // The value is first set on the parameter and then applied through the config. `error` is
  // cleared whatever the outcome, as the call may have filled it.
  hr = config->ApplyChanges(&error);
  VariantClear(&error);
  return hr;
}

}  // namespace outside_test
