/*
 * Runs one elementary stream through the engine and through libavcodec and brings both results to
 * the same layout, tightly packed Y, U and V rows, so that they can be compared. On the engine
 * side an output hook collects the pictures while a driver loop pushes the stream and then drains
 * the core. The oracle check goes from cheap to detailed: MD5 hashes against a framemd5 file
 * first, then a second decode that names the first differing macroblock and its PSNR. Pictures are
 * matched by their index in delivery order, so the counts are compared before the contents.
 */
#include "mpeg4dec/engine/tests/reference_decoding.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/cpu.h>
#include <libavutil/md5.h>
}

#include "mpeg4dec/engine/decoding_driver.h"
#include "mpeg4dec/engine/tests/engine_test_support.h"
#include "tests/support/lavc_oracle.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace mpeg4dec_test {

using namespace mpeg4dec;

namespace {

// Copies samples and macroblock records out of the store, because the pictures are read after the
// core that delivered them has been destroyed.
class CollectingOutput : public OutputHook {
 public:
  void Deliver(const FrameStore& store) override {
    I420Picture p;
    p.width = store.width;
    p.height = store.height;
    p.codingType = store.picture.codingType;
    // Short-header pictures have no VOP summary and are always coded.
    p.vopCoded = store.picture.info.vop.filled ? store.picture.info.vop.vop_coded : 1;
    p.vopTime100ns = store.picture.vopTime100ns;
    // Chroma sizes round up, so a picture 175 wide has 88 chroma samples per row.
    const int cw = (p.width + 1) / 2, ch = (p.height + 1) / 2;
    p.samples.reserve(static_cast<size_t>(p.width * p.height + 2 * cw * ch));
    for (int plane = kPlaneY; plane <= kPlaneV; ++plane) {
      const int w = plane == kPlaneY ? p.width : cw, h = plane == kPlaneY ? p.height : ch;
      for (int y = 0; y < h; ++y) {
        // Copied row by row, since the stride may be wider than the picture; whatever lies beyond
        // the width stays out of the hash.
        const uint8_t* row = store.PictureOrigin(plane) + y * store.Stride(plane);
        p.samples.insert(p.samples.end(), row, row + w);
      }
    }
    // A null pointer leaves the list empty; otherwise the array must hold as many records as the
    // store's macroblockInfo.
    if (const MacroblockInfo* mb = store.picture.info.macroblocks)
      p.macroblocks.assign(mb, mb + store.macroblockInfo.size());
    pictures.push_back(std::move(p));
  }
  std::vector<I420Picture> pictures;
};

}  // namespace

std::vector<I420Picture> DecodeWithEngine(const std::vector<uint8_t>& stream, uint32_t idctPrecision) {
  CollectingOutput output;
  DecodeWithEngine(stream, idctPrecision, output);
  // A member of a local object is not moved implicitly on return, so without std::move every
  // picture would be copied.
  return std::move(output.pictures);
}

void DecodeWithEngine(const std::vector<uint8_t>& stream, uint32_t idctPrecision, OutputHook& output,
                      const std::function<void(Mpeg4DecoderCore&)>& setUp) {
  Mpeg4DecoderCore core;
  core.SetIdctPrecision(idctPrecision);
  if (setUp) setUp(core);
  core.SetOutputHook(&output);
  int32_t pending = 0;
  DecodeResult r{};
  core.DecodeData(stream.data(), static_cast<int32_t>(stream.size()), SampleTimeInfo{}, pending, r);
  // While more than one is pending, the core is called again with no new bytes but a non-null
  // pointer; the null pointer is kept for the drain that follows. Both loops stop after
  // stream.size() + 1 calls, so a core whose count never falls cannot hang the test.
  for (size_t i = 0; pending > 1 && i <= stream.size(); ++i)
    core.DecodeData(stream.data(), 0, SampleTimeInfo{}, pending, r);
  for (size_t i = 0; i <= stream.size(); ++i) {
    core.DecodeData(nullptr, 0, SampleTimeInfo{}, pending, r);
    if (pending == 0) break;
  }
  // The output belongs to the caller, so the core lets go of it before being destroyed.
  core.SetOutputHook(nullptr);
}

std::vector<I420Picture> DecodeWithLibavcodec(const std::string& path, bool bitexact) {
  std::vector<I420Picture> pictures;
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const AVCodecID named = test_support::LavcCodecOfFile(path);
  const AVCodecID codec = named == AV_CODEC_ID_NONE ? AV_CODEC_ID_H263 : named;
  // The C kernels and the simple IDCT, as the committed oracles were made.
  test_support::LavcOptions options;
  options.vectors = options.qp = false;
  options.idctAlgo = FF_IDCT_SIMPLE;
  options.bitexact = bitexact;
  options.plainC = true;
  test_support::LavcDecodeElementaryStream(
      data.data(), data.size(), codec, options, [&](const AVFrame& frame) {
        I420Picture p;
        p.width = frame.width;
        p.height = frame.height;
        p.codingType = frame.pict_type == AV_PICTURE_TYPE_I ? 0 : frame.pict_type == AV_PICTURE_TYPE_P ? 1 : 2;
        const int cw = (p.width + 1) / 2, ch = (p.height + 1) / 2;
        for (int plane = 0; plane < 3; ++plane) {
          const int w = plane ? cw : p.width, h = plane ? ch : p.height;
          for (int y = 0; y < h; ++y) {
            const uint8_t* row = frame.data[plane] + y * frame.linesize[plane];
            p.samples.insert(p.samples.end(), row, row + w);
          }
        }
        pictures.push_back(std::move(p));
      });
  return pictures;
}

std::string PictureMd5(const I420Picture& picture) {
  uint8_t digest[16];
  av_md5_sum(digest, picture.samples.data(), picture.samples.size());
  char text[33];
  // Each step writes two digits and a terminator that the next step overwrites; the last
  // terminator lands in text[32], hence 33 bytes.
  for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
  return text;
}

std::vector<std::string> ReadFrameMd5(const std::string& path) {
  std::vector<std::string> hashes;
  for (FrameMd5Entry& e : ReadFrameMd5Entries(path)) hashes.push_back(std::move(e.hash));
  return hashes;
}

std::vector<FrameMd5Entry> ReadFrameMd5Entries(const std::string& path) {
  std::vector<FrameMd5Entry> entries;
  std::ifstream in(path);
  std::string line;
  long long num = 0, den = 0;
  while (std::getline(in, line)) {
    // A line that doesn't match leaves num and den alone, so the time base read from the header
    // carries over to the entries after it. With 1/25, a pts of 50 gives 2.0 seconds; with no time
    // base before an entry, its seconds are 0.
    std::sscanf(line.c_str(), "#tb 0: %lld/%lld", &num, &den);
    if (line.empty() || line[0] == '#') continue;
    // stream, dts, pts, duration, size, hash
    long long pts = 0;
    std::sscanf(line.c_str(), "%*d , %*d , %lld", &pts);
    // The hash is the last field, so it is found from the end of the line, whatever the number of
    // fields before it.
    const size_t comma = line.rfind(',');
    std::string hash = line.substr(comma + 1);
    hash.erase(0, hash.find_first_not_of(' '));
    entries.push_back({pts, num, den, den > 0 ? double(pts) * double(num) / double(den) : 0.0, hash});
  }
  return entries;
}

double Psnr(const I420Picture& a, const I420Picture& b) {
  // Pictures that cannot be compared score 0, the worst end of the scale, not an error.
  if (a.samples.size() != b.samples.size() || a.samples.empty()) return 0;
  double sse = 0;
  for (size_t i = 0; i < a.samples.size(); ++i) {
    const double d = double(a.samples[i]) - double(b.samples[i]);
    sse += d * d;
  }
  if (sse == 0) return 99;
  // The mean is taken over all samples of the three planes: if each one is off by 1, the result is
  // 10 * log10(65025), about 48.1 dB.
  return 10 * std::log10(255.0 * 255.0 * double(a.samples.size()) / sse);
}

std::string FirstDifference(int index, const I420Picture& ours, const I420Picture& theirs) {
  std::ostringstream text;
  if (ours.width != theirs.width || ours.height != theirs.height || ours.samples.size() != theirs.samples.size()) {
    text << "picture " << index << ": size " << ours.width << "x" << ours.height << " against " << theirs.width << "x"
         << theirs.height;
    return text.str();
  }
  const int w = ours.width, h = ours.height, cw = (w + 1) / 2, ch = (h + 1) / 2;
  const size_t planeStart[3] = {0, size_t(w * h), size_t(w * h + cw * ch)};
  int best = -1;
  const char* plane = "";
  for (int p = 0; p < 3; ++p) {
    const int pw = p ? cw : w, ph = p ? ch : h, mbSize = p ? 8 : 16;
    for (int y = 0; y < ph; ++y)
      for (int x = 0; x < pw; ++x) {
        const size_t i = planeStart[p] + size_t(y * pw + x);
        if (ours.samples[i] == theirs.samples[i]) continue;
        // Luma and chroma positions map to the same macroblock number: at width 176, luma (40, 18)
        // and chroma (20, 9) both give 1 * 11 + 2 = 13. On equal numbers the earlier plane keeps
        // the report.
        const int mb = (y / mbSize) * ((w + 15) / 16) + x / mbSize;
        if (best < 0 || mb < best) {
          best = mb;
          plane = p == 0 ? "Y" : p == 1 ? "U" : "V";
        }
        // Further right in this row the number can only stay or grow, but a lower row may differ
        // further left, so only the row is left.
        break;
      }
  }
  if (best < 0) return {};
  const int mbWidth = (w + 15) / 16;
  text << "picture " << index << " first differs in macroblock (" << best % mbWidth << ", " << best / mbWidth
       << ") of " << plane << ", PSNR " << Psnr(ours, theirs) << " dB";
  return text.str();
}

std::string DifferenceFromLibavcodec(const std::vector<uint8_t>& stream, const std::string& name, size_t picture,
                                     size_t pictures, std::vector<I420Picture>* oursOut) {
  test_support::TempDir dir;
  const std::string path = dir.File(name);
  WriteStreamFile(path, stream);
  const std::vector<I420Picture> theirs = DecodeWithLibavcodec(path);
  std::vector<I420Picture> ours = DecodeWithEngine(stream, 1);
  std::string difference;
  // The counts must agree before either list is indexed; `picture` has to be below `pictures`.
  if (ours.size() != pictures || theirs.size() != pictures)
    difference = "pictures: ours " + std::to_string(ours.size()) + ", libavcodec " + std::to_string(theirs.size());
  else
    difference = FirstDifference(static_cast<int>(picture), ours[picture], theirs[picture]);
  // Moved out only now, because the comparison above still reads the list.
  if (oursOut) *oursOut = std::move(ours);
  return difference;
}

void ExpectBitExactWithOracle(const std::vector<I420Picture>& ours, const std::string& file) {
  const std::vector<std::string> expected = ReadFrameMd5(test_support::TestDataPath(file + ".framemd5"));
  // Without this, an unreadable oracle file and an engine that delivers nothing would agree at
  // zero pictures. A failed ASSERT leaves this function only, and the caller goes on.
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(ours.size(), expected.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    if (PictureMd5(ours[i]) == expected[i]) continue;
    // Only a failing picture pays for the second decoder.
    const std::vector<I420Picture> theirs = DecodeWithLibavcodec(test_support::TestDataPath(file));
    // The text after the coding type is empty when libavcodec's decode here equals the engine's
    // and just the stored hash disagrees.
    ADD_FAILURE() << "coding type " << ours[i].codingType << ": "
                  << (i < theirs.size() ? FirstDifference(static_cast<int>(i), ours[i], theirs[i])
                                        : "picture " + std::to_string(i) + " differs");
    return;
  }
}

void ExpectFrameMd5s(const std::vector<I420Picture>& ours, const std::string& framemd5Path) {
  const std::vector<std::string> expected = ReadFrameMd5(framemd5Path);
  ASSERT_EQ(ours.size(), expected.size());
  for (size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(PictureMd5(ours[i]), expected[i]) << "picture " << i;
}

// GoogleTest accepts only letters, digits and underscores in parameter names: "m4d_rvlc.m4v"
// becomes "m4d_rvlc_m4v". Files that differ only in punctuation would get the same name.
std::string FileTestName(const std::string& file) {
  std::string name = file;
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

}  // namespace mpeg4dec_test
