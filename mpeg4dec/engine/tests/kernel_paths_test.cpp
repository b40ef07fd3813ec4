// The shorter kernel paths the decoder takes give what the full kernels
// give, on every block of every fixture: the core's sparse inverse-DCT slots
// (stores into samples, residuals, or added to a prediction)
// are replaced by stand-ins that run the member the core chose, then the
// full transform of the same family on the same block, and compare; its
// global-motion slots by stand-ins that run the member the core chose, then
// the plain kernel, which evaluates every sample in full.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/decoding_driver.h"
#include "mpeg4dec/engine/dsp/block_add.h"
#include "mpeg4dec/engine/dsp/gmc_kernels.h"
#include "mpeg4dec/engine/tests/kernels/kernel_blocks.h"
#include "mpeg4dec/engine/tests/reference_decoding.h"
#include "tests/support/test_data.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

// Every MPEG-4 and H.263 elementary stream among the fixtures.
std::vector<std::string> EngineFixtures() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(test_support::TestDataPath(""))) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".m4v" || ext == ".263") files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class CountingOutput : public OutputHook {
 public:
  void Deliver(const FrameStore&) override { ++pictures; }
  int pictures = 0;
};

// What the stand-ins saw; they are plain functions in the kernel table, so
// the running check is reached through one pointer.
struct IdctPathCheck {
  DspTable family;  // the members the core chose
  Block cornerInput;  // the block as it reached the 4x4 transform
  int64_t dcBlocks = 0, cornerBlocks = 0;
  std::vector<std::string> failures;

  void Fail(const std::string& what, const Block& block) {
    if (failures.size() < 5) failures.push_back(what + Describe(block));
  }
};
IdctPathCheck* running = nullptr;

Block Copy(const int16_t* block) {
  Block b;
  std::memcpy(b.data(), block, sizeof b.v);
  return b;
}

bool Within(const Block& b, uint32_t allowedBits) {
  for (int i = 0; i < 64; ++i)
    if (b.v[static_cast<size_t>(i)] != 0 && (static_cast<uint32_t>(i) & ~allowedBits) != 0) return false;
  return true;
}

template <typename Sample>
bool SameRows(const Sample* got, ptrdiff_t stride, const Sample* want) {
  for (int r = 0; r < 8; ++r)
    if (std::memcmp(got + r * stride, want + 8 * r, 8 * sizeof(Sample)) != 0) return false;
  return true;
}

void CheckedDcClamped(const int16_t* block, uint8_t* dst, ptrdiff_t stride) {
  Block full = Copy(block);
  running->family.idctDcStoreClamped(block, dst, stride);
  uint8_t want[64];
  running->family.idctTransform(full.data());
  running->family.idctStoreClamped(full.data(), want, 8);
  ++running->dcBlocks;
  if (!Within(Copy(block), 0)) running->Fail("DC-only path on a block with AC coefficients:", Copy(block));
  if (!SameRows(dst, stride, want)) running->Fail("DC-only samples differ from the full transform's:", Copy(block));
}

void CheckedDcInt16(const int16_t* block, int16_t* dst, ptrdiff_t stride) {
  Block full = Copy(block);
  running->family.idctDcStoreInt16(block, dst, stride);
  int16_t want[64];
  running->family.idctTransform(full.data());
  running->family.idctStoreInt16(full.data(), want, 8);
  ++running->dcBlocks;
  if (!Within(Copy(block), 0)) running->Fail("DC-only path on a block with AC coefficients:", Copy(block));
  if (!SameRows(dst, stride, want)) running->Fail("DC-only residual differs from the full transform's:", Copy(block));
}

void CheckedTransform4x4(int16_t* block) {
  running->cornerInput = Copy(block);
  // Rows and columns 0..3: bits 2 and 5 of the position clear.
  if (!Within(running->cornerInput, ~0x24u)) running->Fail("4x4 path on a block beyond the corner:", Copy(block));
  running->family.idctTransform4x4(block);
}

void CheckedClamped4x4(const int16_t* block, uint8_t* dst, ptrdiff_t stride) {
  running->family.idctStoreClamped4x4(block, dst, stride);
  Block full = running->cornerInput;
  uint8_t want[64];
  running->family.idctTransform(full.data());
  running->family.idctStoreClamped(full.data(), want, 8);
  ++running->cornerBlocks;
  if (!SameRows(dst, stride, want)) running->Fail("4x4 samples differ from the full transform's:", running->cornerInput);
}

void CheckedInt16_4x4(const int16_t* block, int16_t* dst, ptrdiff_t stride) {
  running->family.idctStoreInt16_4x4(block, dst, stride);
  Block full = running->cornerInput;
  int16_t want[64];
  running->family.idctTransform(full.data());
  running->family.idctStoreInt16(full.data(), want, 8);
  ++running->cornerBlocks;
  if (!SameRows(dst, stride, want)) running->Fail("4x4 residual differs from the full transform's:", running->cornerInput);
}

// The 8x8 prediction at pred, before a store-add may overwrite it in place.
struct PredictionRows {
  uint8_t v[64];
  PredictionRows(const uint8_t* pred, ptrdiff_t stride) {
    for (int r = 0; r < 8; ++r) std::memcpy(v + 8 * r, pred + r * stride, 8);
  }
};

// What a store-add must give: the full transform's residual of `input` added
// to the prediction, clamped.
std::vector<uint8_t> FullTransformAdded(Block input, const PredictionRows& prediction) {
  int16_t residual[64];
  running->family.idctTransform(input.data());
  running->family.idctStoreInt16(input.data(), residual, 8);
  std::vector<uint8_t> want(64);
  for (int i = 0; i < 64; ++i) want[static_cast<size_t>(i)] = ClampSample(prediction.v[i] + residual[i]);
  return want;
}

void CheckedDcAdd(const int16_t* block, const uint8_t* pred, ptrdiff_t predStride, uint8_t* dst, ptrdiff_t stride) {
  const PredictionRows prediction(pred, predStride);
  running->family.idctDcStoreAdd(block, pred, predStride, dst, stride);
  ++running->dcBlocks;
  if (!Within(Copy(block), 0)) running->Fail("DC-only path on a block with AC coefficients:", Copy(block));
  if (!SameRows(dst, stride, FullTransformAdded(Copy(block), prediction).data()))
    running->Fail("DC-only store-add differs from the full transform's:", Copy(block));
}

void CheckedAdd4x4(const int16_t* block, const uint8_t* pred, ptrdiff_t predStride, uint8_t* dst, ptrdiff_t stride) {
  const PredictionRows prediction(pred, predStride);
  running->family.idctStoreAdd4x4(block, pred, predStride, dst, stride);
  ++running->cornerBlocks;
  if (!SameRows(dst, stride, FullTransformAdded(running->cornerInput, prediction).data()))
    running->Fail("4x4 store-add differs from the full transform's:", running->cornerInput);
}

using PathCase = std::tuple<std::string, uint32_t>;

class SparseIdctOnFixtures : public testing::TestWithParam<PathCase> {};

TEST_P(SparseIdctOnFixtures, EverySparseBlockGetsTheFullTransformsResult) {
  const auto& [file, precision] = GetParam();
  IdctPathCheck check;
  running = &check;
  CountingOutput output;
  DecodeWithEngine(test_support::ReadTestData(file), precision, output, [&](Mpeg4DecoderCore& core) {
    check.family = core.dsp;
    core.dsp.idctDcStoreClamped = CheckedDcClamped;
    core.dsp.idctDcStoreInt16 = CheckedDcInt16;
    core.dsp.idctTransform4x4 = CheckedTransform4x4;
    core.dsp.idctStoreClamped4x4 = CheckedClamped4x4;
    core.dsp.idctStoreInt16_4x4 = CheckedInt16_4x4;
    core.dsp.idctDcStoreAdd = CheckedDcAdd;
    core.dsp.idctStoreAdd4x4 = CheckedAdd4x4;
  });
  running = nullptr;
  for (const std::string& f : check.failures) ADD_FAILURE() << f;
  // Every fixture the engine decodes has blocks of both kinds (DC-only
  // intra and inter blocks, a few low coefficients); a few use coding
  // tools it refuses.
  if (output.pictures > 0) {
    EXPECT_GT(check.dcBlocks, 0);
    EXPECT_GT(check.cornerBlocks, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SparseIdctOnFixtures,
                         testing::Combine(testing::ValuesIn(EngineFixtures()), testing::Values(0u, 1u)),
                         [](const testing::TestParamInfo<PathCase>& info) {
                           return FileTestName(std::get<0>(info.param)) + "_precision" +
                                  std::to_string(std::get<1>(info.param));
                         });

// The global-motion stand-ins: the member the core chose into the picture,
// the plain kernel into a copy of the block's rows.
struct GmcCheck {
  DspTable chosen;
  int64_t blocks = 0;
  std::vector<std::string> failures;
};
GmcCheck* gmcRunning = nullptr;

template <int Size>
bool SameBlock(const uint8_t* got, const uint8_t* want, ptrdiff_t stride) {
  for (int r = 0; r < Size; ++r)
    if (std::memcmp(got + r * stride, want + r * stride, Size) != 0) return false;
  return true;
}

template <int Points>
void CheckedGmcLuma(uint8_t* dst, int32_t width, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
                    const GmcParameters& g, int32_t rounding, int64_t* sumX, int64_t* sumY) {
  gmcRunning->chosen.gmcLuma[Points](dst, width, ref, stride, x0, y0, g, rounding, sumX, sumY);
  std::vector<uint8_t> want(static_cast<size_t>(16 * stride));
  int64_t wantX = 0, wantY = 0;
  kGmcLumaKernels[Points](want.data(), width, ref, stride, x0, y0, g, rounding, &wantX, &wantY);
  ++gmcRunning->blocks;
  if (!SameBlock<16>(dst, want.data(), stride) || *sumX != wantX || *sumY != wantY)
    gmcRunning->failures.push_back("luma block at (" + std::to_string(x0) + "," + std::to_string(y0) + ")");
}

template <int Points>
void CheckedGmcChroma(uint8_t* dst, int32_t width, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
                      const GmcParameters& g, int32_t rounding) {
  gmcRunning->chosen.gmcChroma[Points](dst, width, ref, stride, x0, y0, g, rounding);
  std::vector<uint8_t> want(static_cast<size_t>(8 * stride));
  kGmcChromaKernels[Points](want.data(), width, ref, stride, x0, y0, g, rounding);
  if (!SameBlock<8>(dst, want.data(), stride))
    gmcRunning->failures.push_back("chroma block at (" + std::to_string(x0) + "," + std::to_string(y0) + ")");
}

std::vector<std::string> GmcFixtures() {
  std::vector<std::string> files;
  for (const std::string& f : EngineFixtures())
    if (f.find("gmc") != std::string::npos) files.push_back(f);
  return files;
}

class GmcOnFixtures : public testing::TestWithParam<std::string> {};

TEST_P(GmcOnFixtures, EveryWarpedBlockGetsThePlainKernelsResult) {
  GmcCheck check;
  gmcRunning = &check;
  CountingOutput output;
  DecodeWithEngine(test_support::ReadTestData(GetParam()), 1, output, [&](Mpeg4DecoderCore& core) {
    check.chosen = core.dsp;
    core.dsp.gmcLuma = {CheckedGmcLuma<0>, CheckedGmcLuma<1>, CheckedGmcLuma<2>, CheckedGmcLuma<3>,
                        CheckedGmcLuma<4>};
    core.dsp.gmcChroma = {CheckedGmcChroma<0>, CheckedGmcChroma<1>, CheckedGmcChroma<2>, CheckedGmcChroma<3>,
                          CheckedGmcChroma<4>};
  });
  gmcRunning = nullptr;
  for (size_t i = 0; i < check.failures.size() && i < 5; ++i) ADD_FAILURE() << check.failures[i];
  // The fixture named for it without S-VOPs (FFmpeg's encoder writes none).
  if (GetParam() != "es_mpeg4_qpel_gmc.m4v") {
    EXPECT_GT(check.blocks, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GmcOnFixtures, testing::ValuesIn(GmcFixtures()),
                         [](const testing::TestParamInfo<std::string>& info) { return FileTestName(info.param); });

}  // namespace
}  // namespace mpeg4dec_test
