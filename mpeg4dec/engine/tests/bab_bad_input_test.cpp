// Damaged BAB data: cut anywhere, codes that mean nothing, flipped ratio
// and scan bits, vectors far outside the previous shape, and a seeded
// mutation loop. The decoder reports damage through vopError, never reads
// outside its data or planes (the sanitizer build checks), and always
// leaves a valid mask.
#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/tests/shape_encoder_tables.h"
#include "mpeg4dec/engine/tests/shape_test_support.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;
using test_support::BitWriter;

constexpr int kCols = 4, kRows = 3;

// An intra and a predicted VOP of every BAB type, ratio and scan.
struct BuiltPair {
  ShapeVopPlan intra, predicted;
  std::vector<uint8_t> intraData, predictedData;
  int64_t intraBits = 0, predictedBits = 0;
};

BuiltPair Build(uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> ratio(0, 2), coin(0, 1), type(0, 6), magnitude(-5, 5);
  auto cae = [&](int t) {
    BabPlan p;
    p.type = t;
    p.ratio = 1 << ratio(random);
    p.horizontal = coin(random) != 0;
    p.mask = RandomMask(random);
    do {
      p.difference = ShapeVector{magnitude(random), magnitude(random)};
    } while (p.difference.x == 0 && p.difference.y == 0);
    return p;
  };
  BuiltPair b;
  b.predicted.predicted = true;
  for (int i = 0; i < kCols * kRows; ++i) {
    b.intra.babs.push_back(cae(i % 4 == 0 ? kBabOpaque : kBabIntraCae));
    b.predicted.babs.push_back(cae(type(random)));
  }
  b.intra.packetStarts = {7};
  ShapeModel model(kCols, kRows);
  b.intraData = WriteShapeVop(model, b.intra, &b.intraBits);
  b.predictedData = WriteShapeVop(model, b.predicted, &b.predictedBits);
  return b;
}

void ExpectValidMasks(const ShapeVopDecoder& decoder) {
  for (const BabResult& r : decoder.Results()) {
    for (uint8_t s : r.bab) ASSERT_TRUE(s == 0 || s == 255);
    ASSERT_LE(r.babType, kBabNoUpdate);
  }
}

TEST(BabBadInput, DataCutAnywhereIsReportedAndTheNextIntraVopDecodes) {
  const BuiltPair b = Build(11);
  for (bool cutPredicted : {false, true}) {
    const std::vector<uint8_t>& whole = cutPredicted ? b.predictedData : b.intraData;
    const int64_t bits = cutPredicted ? b.predictedBits : b.intraBits;
    for (size_t size = 0; size * 8 < static_cast<size_t>(bits); ++size) {
      ShapeVopDecoder decoder(kCols, kRows);
      if (cutPredicted) {
        ASSERT_EQ(decoder.Decode(b.intraData, b.intra), 0);
      }
      const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(size));
      EXPECT_EQ(decoder.Decode(cut, cutPredicted ? b.predicted : b.intra), 1) << "cut at byte " << size;
      ExpectValidMasks(decoder);
      // The next intra VOP decodes as if nothing had happened.
      ShapeVopDecoder clean(kCols, kRows);
      ASSERT_EQ(clean.Decode(b.intraData, b.intra), 0);
      ASSERT_EQ(decoder.Decode(b.intraData, b.intra), 0);
      EXPECT_EQ(decoder.Plane(), clean.Plane());
    }
  }
}

TEST(BabBadInput, CodesThatMeanNothingAreReported) {
  // I-VOP: three zeros are no bab_type word.
  {
    ShapeVopDecoder decoder(1, 1);
    ShapeVopPlan plan;
    plan.babs.resize(1);
    EXPECT_EQ(decoder.Decode({0x00, 0x00, 0x00, 0x00}, plan), 1);
    ExpectValidMasks(decoder);
  }
  // P-VOP: after each previous type, zeros longer than its longest word.
  for (int previous = 0; previous < 3; ++previous) {
    ShapeVopDecoder decoder(1, 1);
    ShapeVopPlan intra;
    intra.babs.resize(1);
    BitWriter first;
    for (const char* p = shape_tables::kBabIWord[0][previous]; *p; ++p) first.Bit(*p == '1');
    if (previous == kBabIntraCae) {
      ShapeModel model(1, 1);
      intra.babs[0].type = kBabIntraCae;
      intra.babs[0].mask.fill(1);
      ASSERT_EQ(decoder.Decode(WriteShapeVop(model, intra), intra), 0);
    } else {
      ASSERT_EQ(decoder.Decode(first.Take(), intra), 0);
    }
    ShapeVopPlan predicted;
    predicted.predicted = true;
    predicted.babs.resize(1);
    EXPECT_EQ(decoder.Decode({0x00, 0x00, 0x00, 0x00}, predicted), 1) << "after type " << previous;
    ExpectValidMasks(decoder);
  }
}

TEST(BabBadInput, EverySingleFlippedBitDecodesWithoutHarm) {
  // Flipped ratio, scan, type and CAE bits: whatever the data then says,
  // the masks stay masks and every read stays inside.
  const BuiltPair b = Build(5);
  for (bool flipPredicted : {false, true}) {
    const std::vector<uint8_t>& whole = flipPredicted ? b.predictedData : b.intraData;
    const int64_t bits = flipPredicted ? b.predictedBits : b.intraBits;
    for (int64_t bit = 0; bit < bits; ++bit) {
      std::vector<uint8_t> data = whole;
      data[static_cast<size_t>(bit / 8)] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
      ShapeVopDecoder decoder(kCols, kRows);
      if (flipPredicted) {
        ASSERT_EQ(decoder.Decode(b.intraData, b.intra), 0);
      }
      decoder.Decode(data, flipPredicted ? b.predicted : b.intra);
      ExpectValidMasks(decoder);
    }
  }
}

TEST(BabBadInput, VectorsFarOutsideThePreviousShapeReadTransparentSamples) {
  // A row of no-update and inter BABs whose vectors grow by (16, -16) per
  // macroblock: they soon point far outside the previous VOP.
  constexpr int kWide = 40;
  ShapeModel model(kWide, 1);
  ShapeVopDecoder decoder(kWide, 1);
  ShapeVopPlan intra;
  for (int i = 0; i < kWide; ++i) {
    BabPlan p;
    p.type = kBabOpaque;
    intra.babs.push_back(p);
  }
  ASSERT_EQ(decoder.Decode(WriteShapeVop(model, intra), intra), 0);
  ShapeVopPlan predicted;
  predicted.predicted = true;
  std::mt19937 random(9);
  for (int i = 0; i < kWide; ++i) {
    BabPlan p;
    p.type = i % 3 == 2 ? kBabInterCae : kBabNoUpdate;
    p.ratio = i % 2 ? 2 : 4;
    p.mask = RandomMask(random);
    p.difference = ShapeVector{16, -16};
    predicted.babs.push_back(p);
  }
  int64_t bits = 0;
  const std::vector<uint8_t> data = WriteShapeVop(model, predicted, &bits);
  EXPECT_EQ(decoder.Decode(data, predicted), 0);
  EXPECT_EQ(decoder.BitsRead(), bits);
  EXPECT_EQ(decoder.Plane(), model.Plane());
  EXPECT_EQ(decoder.Results()[kWide - 1].shapeVector.x, 16 * kWide);
}

TEST(BabBadInput, SeededMutationsOfBuiltShapeData) {
  std::mt19937 random(2026);
  for (uint32_t round = 0; round < 120; ++round) {
    const BuiltPair b = Build(100 + round % 12);
    std::vector<uint8_t> intra = b.intraData, predicted = b.predictedData;
    std::uniform_int_distribution<int> kind(0, 3), count(1, 6);
    for (std::vector<uint8_t>* data : {&intra, &predicted}) {
      std::uniform_int_distribution<size_t> at(0, data->size() - 1);
      switch (kind(random)) {
        case 0:  // flips
          for (int i = count(random); i > 0; --i) (*data)[at(random)] ^= static_cast<uint8_t>(1u << (random() % 8));
          break;
        case 1:  // truncation
          data->resize(at(random));
          break;
        case 2:  // a splice of the other VOP's data
          data->insert(data->begin() + static_cast<ptrdiff_t>(at(random)), b.intraData.begin(),
                       b.intraData.begin() + static_cast<ptrdiff_t>(std::min<size_t>(b.intraData.size(), 9)));
          break;
        default:  // a run of zeros or ones
          std::fill_n(data->begin() + static_cast<ptrdiff_t>(at(random) / 2), std::min<size_t>(data->size() / 2, 6),
                      static_cast<uint8_t>(random() % 2 ? 0xFF : 0x00));
      }
    }
    ShapeVopDecoder decoder(kCols, kRows);
    decoder.Decode(intra, b.intra);
    ExpectValidMasks(decoder);
    decoder.Decode(predicted, b.predicted);
    ExpectValidMasks(decoder);
  }
}

}  // namespace
}  // namespace mpeg4dec_test
