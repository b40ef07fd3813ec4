// Independent checks against FFmpeg's psnr, ssim and msad filters, whose
// per-frame outputs on the committed CIF pairs are committed beside them
// (scripts/fixtures.d/50-metrics.sh).

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "metrics/tests/metric_host.h"
#include "metrics/tests/test_pictures.h"
#include "tests/support/test_data.h"

namespace metric_test {
namespace {

using FrameValues = std::map<std::string, double>;

// "n:1 mse_avg:17.24 psnr_y:37.14 …" or "n:1 Y:0.97 U:0.95 … (14.9)", one line per frame.
std::vector<FrameValues> ReadStatsFile(const std::string& name) {
  // EXPECT is used because gtest's fatal ASSERT forms cannot stand in a function that returns a
  // value; a file that fails to open therefore yields an empty list.
  std::ifstream in(test_support::TestDataPath(name));
  EXPECT_TRUE(in.good()) << name;
  std::vector<FrameValues> frames;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    FrameValues v;
    for (std::string w; words >> w;) {
      // Splitting at the colon turns psnr_y:37.14 into the key psnr_y and the value 37.14. Words
      // without a colon, such as the bracketed (14.9), are skipped, and a colon followed by
      // something that is not a number makes stod throw.
      const size_t colon = w.find(':');
      if (colon != std::string::npos) v[w.substr(0, colon)] = std::stod(w.substr(colon + 1));
    }
    // A blank line adds no entry, so index i stays the i-th picture even though n in the file
    // counts from 1.
    if (!v.empty()) frames.push_back(v);
  }
  return frames;
}

// "frame:0 …" then "lavfi.msad.msad.Y=0.004309" lines.
std::vector<FrameValues> ReadMsadFile(const std::string& name) {
  std::ifstream in(test_support::TestDataPath(name));
  EXPECT_TRUE(in.good()) << name;
  std::vector<FrameValues> frames;
  for (std::string line; std::getline(in, line);) {
    // A frame line opens a new map, and the value lines after it go into that map until the next
    // frame line.
    if (line.starts_with("frame:")) frames.emplace_back();
    const std::string prefix = "lavfi.msad.msad.";
    // Values ahead of the first frame line are dropped, because back() on an empty vector is
    // undefined.
    if (line.starts_with(prefix) && !frames.empty()) {
      const size_t eq = line.find('=');
      // The prefix is 16 characters long, so for "lavfi.msad.msad.Y=0.004309" eq is 17, the key is
      // the one character "Y" and the value is 0.004309.
      frames.back()[line.substr(prefix.size(), eq - prefix.size())] = std::stod(line.substr(eq + 1));
    }
  }
  return frames;
}

struct CifPair {
  PlaneLayout layout;
  std::vector<uint8_t> ref, dist;
  size_t frameSize = 0;
  int frames = 0;

  // The product is taken in size_t, so long clips do not overflow int; i must lie in [0, frames).
  const uint8_t* Ref(int i) const { return ref.data() + i * frameSize; }
  const uint8_t* Dist(int i) const { return dist.data() + i * frameSize; }
  // Returned as double so that divisions by it keep their fraction. Both chroma planes share one
  // size, hence the single branch for p of 1 or 2.
  double Pixels(int p) const {
    return p == 0 ? layout.lumaWidth * layout.lumaHeight : layout.chromaWidth * layout.chromaHeight;
  }
};

CifPair LoadPair(const std::string& name, int format) {
  CifPair pair;
  EXPECT_TRUE(pair.layout.Set(format, 352, 288));
  // The frame ends where the second chroma plane ends: for 4:2:0 at 352x288 that is 101376 + 25344
  // + 25344 = 152064 bytes.
  pair.frameSize = static_cast<size_t>(pair.layout.SecondChromaOffset()) + static_cast<size_t>(pair.layout.chromaWidth) * pair.layout.chromaHeight;
  pair.ref = test_support::ReadTestData("metrics/" + name + "_ref.yuv");
  pair.dist = test_support::ReadTestData("metrics/" + name + "_dist.yuv");
  EXPECT_EQ(pair.ref.size(), pair.dist.size());
  // Integer division ignores a partial frame at the end of the file.
  pair.frames = static_cast<int>(pair.ref.size() / pair.frameSize);
  return pair;
}

constexpr MetricRegion kWhole{0, 0, 0, 352, 288};

class AgainstFfmpeg : public testing::TestWithParam<std::pair<std::string, int>> {};

// Per frame within 0.01 dB of the psnr filter (which prints two decimals);
// the files hold U before V, and so do the plug-in's slots.
TEST_P(AgainstFfmpeg, PsnrPerFrameAndPooledMatchThePsnrFilter) {
  const auto& [name, format] = GetParam();
  const CifPair pair = LoadPair(name, format);
  const auto ff = ReadStatsFile("metrics/" + name + "_psnr.log");
  // Fatal on purpose: the loop indexes ff by frame number, so a short log has to stop the test
  // here.
  ASSERT_EQ(static_cast<int>(ff.size()), pair.frames);
  // Each host owns its own metric object, and both are fed every frame in order because the
  // averages build up across calls.
  MetricHost psnr("psnr"), apsnr("apsnr");
  double sumY = 0;
  for (int i = 0; i < pair.frames; ++i) {
    const Values v = psnr.Compute(kWhole, pair.Ref(i), pair.Dist(i), pair.layout);
    EXPECT_NEAR(v.cur[0], ff[i].at("psnr_y"), 0.01) << "frame " << i;
    EXPECT_NEAR(v.cur[1], ff[i].at("psnr_u"), 0.01) << "frame " << i;
    EXPECT_NEAR(v.cur[2], ff[i].at("psnr_v"), 0.01) << "frame " << i;
    // The filter derives psnr_avg from the squared error of all planes weighted by their size, so
    // it is not the mean of the three plane values.
    EXPECT_NEAR(v.curYuv, ff[i].at("psnr_avg"), 0.01) << "frame " << i;
    // This average is a mean of decibel values, not the PSNR of a mean error: luma frames of 37
    // and 39 dB must give 38.
    const Values a = apsnr.Compute(kWhole, pair.Ref(i), pair.Dist(i), pair.layout);
    sumY += ff[i].at("psnr_y");
    EXPECT_NEAR(a.avg[0], sumY / (i + 1), 0.01) << "mean of the per-frame values, frame " << i;
  }
}

// mse·10⁶/N, from the two-decimal mse of the psnr filter.
TEST_P(AgainstFfmpeg, MseIsThePsnrFiltersMseOverThePixelCount) {
  const auto& [name, format] = GetParam();
  const CifPair pair = LoadPair(name, format);
  const auto ff = ReadStatsFile("metrics/" + name + "_psnr.log");
  MetricHost mse("mse");
  const char* keys[] = {"mse_y", "mse_u", "mse_v"};
  for (int i = 0; i < pair.frames; ++i) {
    const Values v = mse.Compute(kWhole, pair.Ref(i), pair.Dist(i), pair.layout);
    // A logged luma MSE of 17.24 becomes 17.24e6 / 101376, about 170.06. The log's rounding error
    // of up to 0.005 is scaled the same way, to about 0.049, and 1e-4 is added on top.
    for (int p = 0; p < 3; ++p)
      EXPECT_NEAR(v.cur[p], ff[i].at(keys[p]) * 1e6 / pair.Pixels(p), 0.005 * 1e6 / pair.Pixels(p) + 1e-4)
          << keys[p] << " frame " << i;
  }
}

// The msad filter gives SAD/(255·N); the plug-in shows SAD/N² × 10⁶.
TEST_P(AgainstFfmpeg, MsadIsTheMsadFiltersValueRescaled) {
  const auto& [name, format] = GetParam();
  const CifPair pair = LoadPair(name, format);
  const auto ff = ReadMsadFile("metrics/" + name + "_msad.log");
  ASSERT_EQ(static_cast<int>(ff.size()), pair.frames);
  MetricHost msad("msad");
  const char* keys[] = {"Y", "U", "V"};
  for (int i = 0; i < pair.frames; ++i) {
    const Values v = msad.Compute(kWhole, pair.Ref(i), pair.Dist(i), pair.layout);
    for (int p = 0; p < 3; ++p) {
      // Multiplying by 255 undoes the filter's normalisation and 1e6/N supplies the second
      // division: for luma the scale is about 2515.4, so 0.004309 becomes about 10.84. The
      // tolerance scales half a unit of the sixth decimal likewise.
      const double scale = 255.0 * 1e6 / pair.Pixels(p);
      EXPECT_NEAR(v.cur[p], ff[i].at(keys[p]) * scale, 0.5e-6 * scale + 1e-4) << keys[p] << " frame " << i;
    }
  }
}

// The string serves as both the fixture file prefix and the test name suffix. The two formats
// differ in chroma height, which changes N for the chroma planes.
INSTANTIATE_TEST_SUITE_P(CifPairs, AgainstFfmpeg,
                         testing::Values(std::pair<std::string, int>{"cif420", PlaneLayout::kYv12},
                                         std::pair<std::string, int>{"cif422", PlaneLayout::kYv16Alt}),
                         [](const auto& info) { return info.param.first; });

// FFmpeg's SSIM uses other windows and constants and no weighting, so it
// only bounds ours: identical pictures give 1 in both, and the distorted
// luma stays close.
TEST(SsimAgainstFfmpeg, IdenticalPicturesGiveOneInBothAndLumaStaysClose) {
  const CifPair pair = LoadPair("cif420", PlaneLayout::kYv12);
  const auto same = ReadStatsFile("metrics/cif420_same_ssim.log");
  const auto ff = ReadStatsFile("metrics/cif420_ssim.log");
  ASSERT_EQ(static_cast<int>(ff.size()), pair.frames);
  MetricHost ssim("ssim");
  for (int i = 0; i < pair.frames; ++i) {
    Values v = ssim.Compute(kWhole, pair.Ref(i), pair.Ref(i), pair.layout);
    EXPECT_EQ(same[i].at("Y"), 1.0);
    EXPECT_FLOAT_EQ(v.cur[0], 1.0f);
    EXPECT_FLOAT_EQ(v.cur[1], 1.0f);
    EXPECT_FLOAT_EQ(v.cur[2], 1.0f);
    // The same host is reused after the identical pair, which is harmless because only the current
    // values are read, not the averages.
    v = ssim.Compute(kWhole, pair.Ref(i), pair.Dist(i), pair.layout);
    EXPECT_NEAR(v.cur[0], ff[i].at("Y"), 0.02) << "frame " << i;
    // The tolerance of 0.02 alone would let a result of 1 pass wherever the filter reports 0.98 or
    // more, so the distortion must also be seen to lower the score.
    EXPECT_LT(v.cur[0], 1.0f);
  }
}

}  // namespace
}  // namespace metric_test
