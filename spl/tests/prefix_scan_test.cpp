// The vector searches for start codes and sync words: the same first
// position as a byte-by-byte test, whatever the pair's place relative to
// the 16-, 32- and 64-byte steps and to the end, and no byte read outside the
// data (the buffers are exactly as long as the data, so the sanitizer build
// sees any read past them).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/cpu/cpu.h"
#include "spl/ac3/ac3_parser.h"
#include "spl/h263/h263_parser.h"
#include "spl/prefix_scan.h"
#include "spl/ps/ps_program_stream_parser.h"
#include "spl/ps/ps_start_code.h"
#include "spl/pva/pva_parser.h"
#include "spl/ves/ves_parser.h"

namespace {

const uint8_t* NaivePair(const uint8_t* from, const uint8_t* end, uint8_t a, uint8_t b) {
  for (const uint8_t* p = from; end - p >= 2; ++p)
    if ((p[0] == a && p[1] == b) || (p[0] == b && p[1] == a)) return p;
  return end;
}

const uint8_t* NaivePrefix(const uint8_t* from, const uint8_t* end, uint8_t mask, uint8_t value) {
  for (const uint8_t* p = from; end - p >= 3; ++p)
    if (p[0] == 0 && p[1] == 0 && (p[2] & mask) == value) return p;
  return end;
}

// Every length up to three rounds of the widest step, with a prefix, or
// only its first bytes, or one with a wrong third byte, at every place.
TEST(PrefixScan, FindsTheStartCodePrefixWhereverItLiesAndOnlyThere) {
  struct Prefix {
    uint8_t mask, value, wrong;
  };
  for (const Prefix prefix : {Prefix{0xFF, 0x01, 0x02}, Prefix{0xFC, 0x80, 0x7F}}) {
    for (size_t length = 0; length <= 200; ++length) {
      for (size_t at = 0; at <= length; ++at) {
        for (size_t bytes = 1; bytes <= 4; ++bytes) {
          std::vector<uint8_t> data(length, 0x55);
          const uint8_t plant[3] = {0, 0, bytes == 4 ? prefix.wrong : static_cast<uint8_t>(prefix.value | ~prefix.mask)};
          for (size_t k = 0; k < std::min<size_t>(bytes, 3) && at + k < length; ++k) data[at + k] = plant[k];
          const uint8_t* begin = data.data();
          const uint8_t* end = begin + length;
          EXPECT_EQ(SPL::FindStartCodePrefix(begin, end, prefix.mask, prefix.value),
                    NaivePrefix(begin, end, prefix.mask, prefix.value))
              << "mask " << int(prefix.mask) << " length " << length << " at " << at << " bytes " << bytes;
        }
      }
    }
  }
}

// A near miss (a pair of zeros with a wrong third byte) before a start
// code, each at every place: the last vector step overlaps the steps
// before it, and must neither stop at the near miss nor pass the code by.
TEST(PrefixScan, FindsTheStartCodeAfterANearMissAtEveryPlace) {
  for (size_t length : {34, 35, 50, 65, 66, 67, 97, 100, 128, 129, 130, 131, 193, 200}) {
    for (size_t miss = 0; miss + 3 <= length; ++miss) {
      for (size_t at = miss + 3; at + 3 <= length; ++at) {
        std::vector<uint8_t> data(length, 0x55);
        data[miss] = data[miss + 1] = 0;
        data[miss + 2] = 0x02;
        data[at] = data[at + 1] = 0;
        data[at + 2] = 0x01;
        const uint8_t* begin = data.data();
        const uint8_t* end = begin + length;
        EXPECT_EQ(SPL::FindStartCodePrefix(begin, end, 0xFF, 0x01), begin + at)
            << "length " << length << " miss " << miss << " at " << at;
      }
    }
  }
}

// Every form of the zero-pair search this processor runs finds what the
// plain one finds and tests the same positions (some twice), from every
// start in data whose buffer ends where the data ends: random data thin and
// thick in zeros, all zeros, and zero pairs at and across the edges of the
// steps and of the last step.
// A test that accepts a third byte equal to `third` and records where it ran.
struct RecordingTest {
  std::set<const uint8_t*>* tested;
  uint8_t third;
  bool operator()(const uint8_t* q) const {
    tested->insert(q);
    return q[2] == third;
  }
};

TEST(PrefixScan, EveryFormOfTheZeroPairSearchFindsWhatThePlainOneFinds) {
  using SPL::prefix_scan::ZeroPairsPlain;
  struct Form {
    const char* name;
    bool runs;
    const uint8_t* (*find)(const uint8_t*, const uint8_t*, RecordingTest);
  };
  std::vector<Form> forms;
#if defined(__SSE2__)
  forms.push_back({"sse2", (cpu::DetectedFlags() & cpu::kSSE2) != 0,
                   [](const uint8_t* from, const uint8_t* end, RecordingTest test) {
                     return SPL::prefix_scan::ZeroPairsSse2(from, end, test);
                   }});
  // This form takes at least 65 bytes; shorter ones go to the others.
  forms.push_back({"avx2", (cpu::DetectedFlags() & cpu::kAVX2) != 0,
                   [](const uint8_t* from, const uint8_t* end, RecordingTest test) {
                     return end - from >= 65 ? SPL::prefix_scan::ZeroPairsAvx2(from, end, test)
                                             : ZeroPairsPlain(from, end, test);
                   }});
#endif
  std::vector<std::pair<std::string, std::vector<uint8_t>>> inputs;
  std::mt19937 random(7);
  for (const int zeroIn : {2, 3, 8, 64}) {
    for (const size_t length : {3, 64, 65, 66, 100, 127, 128, 129, 130, 191, 192, 193, 260}) {
      std::vector<uint8_t> data(length);
      for (uint8_t& b : data) b = random() % zeroIn == 0 ? 0 : static_cast<uint8_t>(1 + random() % 3);
      inputs.emplace_back("zero in " + std::to_string(zeroIn) + ", " + std::to_string(length) + " bytes", data);
    }
  }
  inputs.emplace_back("all zeros", std::vector<uint8_t>(200, 0));
  for (const size_t at : {0, 1, 61, 62, 63, 64, 65, 124, 125, 126, 127, 128, 186, 187, 188, 189, 197, 198}) {
    std::vector<uint8_t> data(200, 0x55);
    data[at] = data[at + 1] = 0;
    inputs.emplace_back("pair at " + std::to_string(at), data);
  }
  for (const auto& [name, data] : inputs) {
    const uint8_t* const begin = data.data();
    const uint8_t* const end = begin + data.size();
    for (const uint8_t third : {uint8_t{0}, uint8_t{1}, uint8_t{3}}) {
      for (const uint8_t* from = begin; from <= end; ++from) {
        std::set<const uint8_t*> expectedTested;
        const uint8_t* const expected = ZeroPairsPlain(from, end, RecordingTest{&expectedTested, third});
        for (const Form& form : forms) {
          if (!form.runs) continue;
          std::set<const uint8_t*> tested;
          EXPECT_EQ(form.find(from, end, RecordingTest{&tested, third}), expected)
              << form.name << ", " << name << ", from " << (from - begin) << ", third byte " << int(third);
          EXPECT_EQ(tested, expectedTested)
              << form.name << ", " << name << ", from " << (from - begin) << ", third byte " << int(third);
        }
      }
    }
  }
}

// The same for a two-byte sync word that may come in either byte order.
TEST(PrefixScan, FindsASyncWordInEitherOrderWhereverItLies) {
  for (const bool swapped : {false, true}) {
    for (size_t length = 0; length <= 100; ++length) {
      for (size_t at = 0; at <= length; ++at) {
        for (const bool whole : {true, false}) {
          std::vector<uint8_t> data(length, 0x55);
          if (at < length) data[at] = swapped ? 0x77 : 0x0B;
          if (whole && at + 1 < length) data[at + 1] = swapped ? 0x0B : 0x77;
          const uint8_t* begin = data.data();
          const uint8_t* end = begin + length;
          EXPECT_EQ(SPL::FindEitherOrderPair(begin, end, 0x0B, 0x77), NaivePair(begin, end, 0x0B, 0x77))
              << "length " << length << " at " << at;
        }
      }
    }
  }
}

TEST(PrefixScan, StartsAndEndsWhereItIsTold) {
  const std::vector<uint8_t> data = {0, 0, 1, 0x55, 0x55, 0, 0, 1};
  const uint8_t* d = data.data();
  EXPECT_EQ(SPL::FindStartCodePrefix(d, d + data.size(), 0xFF, 1), d);
  EXPECT_EQ(SPL::FindStartCodePrefix(d + 1, d + data.size(), 0xFF, 1), d + 5);
  // A prefix whose last byte lies at the end is not one.
  EXPECT_EQ(SPL::FindStartCodePrefix(d + 1, d + 7, 0xFF, 1), d + 7);
}

// The finders built on the searches report every start code a bytewise
// test finds, in order, in random data with codes and near misses planted
// at random places.
template <class Parser>
std::vector<size_t> Units(const std::vector<uint8_t>& data) {
  Parser parser;
  parser.SetData(data.data(), static_cast<uint32_t>(data.size()));
  parser.SetEndOfInput(true);
  std::vector<size_t> units;
  while (const uint8_t* p = parser.FindNext()) units.push_back(static_cast<size_t>(p - data.data()));
  return units;
}

std::vector<size_t> NaiveUnits(const std::vector<uint8_t>& data, size_t testSize, size_t step,
                               bool (*isStart)(const uint8_t*)) {
  std::vector<size_t> units;
  for (size_t p = 0; p + testSize <= data.size(); ++p) {
    if (!isStart(&data[p])) continue;
    units.push_back(p);
    p += step - 1;
  }
  return units;
}

std::vector<uint8_t> Planted(uint32_t seed, const std::vector<std::vector<uint8_t>>& plants) {
  std::mt19937 random(seed);
  std::vector<uint8_t> data(1000 + random() % 3000);
  for (uint8_t& b : data) b = static_cast<uint8_t>(random() % 8 == 0 ? 0 : random());
  for (int i = 0; i < 40; ++i) {
    const std::vector<uint8_t>& plant = plants[random() % plants.size()];
    const size_t at = random() % data.size();
    for (size_t k = 0; k < plant.size() && at + k < data.size(); ++k) data[at + k] = plant[k];
  }
  return data;
}

TEST(PrefixScan, FindersReportTheUnitsABytewiseTestFinds) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    const std::vector<uint8_t> ves = Planted(seed, {{0, 0, 1}, {0, 0, 2}, {0, 0, 0, 1}, {0, 0}});
    EXPECT_EQ(Units<SPL_VES::VESParser>(ves),
              NaiveUnits(ves, 4, 1, [](const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1; }))
        << "seed " << seed;
    const std::vector<uint8_t> h263 = Planted(seed, {{0, 0, 0x80}, {0, 0, 0x83}, {0, 0, 0x84}, {0, 0, 0x7F}});
    EXPECT_EQ(Units<SPL_H263::H263Parser>(h263),
              NaiveUnits(h263, 4, 4, [](const uint8_t* p) { return p[0] == 0 && p[1] == 0 && (p[2] & 0xFC) == 0x80; }))
        << "seed " << seed;
    const std::vector<uint8_t> pva = Planted(seed, {{'A', 'V'}, {'A', 'A', 'V'}, {'A', 'W'}, {'V', 'A'}});
    EXPECT_EQ(Units<SPL_PVA::PVAParser>(pva),
              NaiveUnits(pva, 8, 4, [](const uint8_t* p) { return p[0] == 'A' && p[1] == 'V'; }))
        << "seed " << seed;
    const std::vector<uint8_t> ac3 = Planted(seed, {{0x0B, 0x77}, {0x77, 0x0B}, {0x0B, 0x78}, {0x0B, 0x0B, 0x77}});
    EXPECT_EQ(Units<SPL_AC3::AC3Parser>(ac3), NaiveUnits(ac3, 2, 1, [](const uint8_t* p) {
                return (p[0] == 0x0B && p[1] == 0x77) || (p[0] == 0x77 && p[1] == 0x0B);
              })) << "seed " << seed;
    // MPEG video passing over slice start codes: only the other codes are
    // units, and a search that finds none says whether it passed a slice.
    const std::vector<uint8_t> slices =
        Planted(seed, {{0, 0, 1, 0x01}, {0, 0, 1, 0xAF}, {0, 0, 1, 0xB0}, {0, 0, 1, 0x00}, {0, 0, 0, 1, 0x05}, {0, 0, 2}});
    const auto isSlice = [](const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] >= 0x01 && p[3] <= 0xAF; };
    SPL_VES::VESParser passing;
    passing.SetPassOverSlices(true);
    passing.SetData(slices.data(), static_cast<uint32_t>(slices.size()));
    passing.SetEndOfInput(true);
    std::vector<size_t> found;
    while (const uint8_t* p = passing.FindNext()) {
      EXPECT_FALSE(passing.PassedOverUnits()) << "seed " << seed;
      found.push_back(static_cast<size_t>(p - slices.data()));
    }
    EXPECT_EQ(found, NaiveUnits(slices, 4, 1, [](const uint8_t* p) {
                return p[0] == 0 && p[1] == 0 && p[2] == 1 && !(p[3] >= 0x01 && p[3] <= 0xAF);
              })) << "seed " << seed;
    bool slicePassed = false;
    for (size_t p = found.empty() ? 0 : found.back() + 1; p + 4 <= slices.size(); ++p) slicePassed |= isSlice(&slices[p]);
    EXPECT_EQ(passing.PassedOverUnits(), slicePassed) << "seed " << seed;
    // Systems start codes: the first one accepted, skipping rejected ones.
    const std::vector<uint8_t> ps = Planted(seed, {{0, 0, 1, 0xBA}, {0, 0, 1, 0xE0}, {0, 0, 0, 1, 0xC0}, {0, 0, 2}});
    const auto accept = [](const uint8_t* p, uint32_t) { return p[3] >= 0xC0; };
    int64_t expected = -1;
    for (size_t p = 0; p + 4 <= ps.size(); ++p) {
      if (ps[p] == 0 && ps[p + 1] == 0 && ps[p + 2] == 1 && accept(&ps[p], 0)) {
        expected = static_cast<int64_t>(p);
        break;
      }
    }
    EXPECT_EQ(SPL_PS::ScanStartCodes(ps.data(), static_cast<uint32_t>(ps.size()), accept), expected) << "seed " << seed;
    EXPECT_EQ(Units<SPL_PS::PSProgramStreamParser>(ps),
              NaiveUnits(ps, 4, 1, [](const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1; }))
        << "seed " << seed;
  }
}

// The systems finder skipped on by what the stream claims of each unit (a
// pack or packet, which may end right on the next start code, or short of
// it, or inside the last bytes the search leaves) reports the first start
// code a bytewise test finds from there.
TEST(PrefixScan, TheSystemsFinderSkippedByClaimsReportsTheNextStartCode) {
  const auto isStart = [](const std::vector<uint8_t>& data, size_t p) {
    return data[p] == 0 && data[p + 1] == 0 && data[p + 2] == 1;
  };
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    const std::vector<uint8_t> data = Planted(seed, {{0, 0, 1, 0xBA}, {0, 0, 1, 0xE0}, {0, 0, 0, 1, 0xC0}, {0, 0, 2}});
    for (const bool end : {false, true}) {
      std::mt19937 random(seed);
      SPL_PS::PSProgramStreamParser parser;
      parser.SetData(data.data(), static_cast<uint32_t>(data.size()));
      parser.SetEndOfInput(end);
      // Bytes a reported start code has from its first one on.
      const size_t need = end ? 4 : 35;
      const auto next = [&](size_t from) {
        for (size_t p = from; p + need <= data.size(); ++p)
          if (isStart(data, p)) return p;
        return data.size();
      };
      size_t from = 0;
      for (;;) {
        const size_t expected = next(from);
        const uint8_t* found = parser.FindNext();
        if (expected == data.size()) {
          EXPECT_EQ(found, nullptr) << "seed " << seed << " end " << end;
          break;
        }
        ASSERT_EQ(found, data.data() + expected) << "seed " << seed << " end " << end << " from " << from;
        // Claims stay inside the data: the finder's own limit is tested
        // with the processor.
        const size_t room = data.size() - expected - 1;
        size_t claim = 0;
        switch (random() % 4) {
          case 0: break;  // no claim: the search goes on after the start code
          case 1: {       // up to the next start code, even one too near the end
            size_t p = expected + 1;
            while (p + 4 <= data.size() && !isStart(data, p)) ++p;
            claim = p - expected;
            break;
          }
          default: claim = 1 + random() % 80;
        }
        claim = std::min(claim, room);
        if (claim == 0) {
          from = expected + 1;
        } else {
          parser.Skip(static_cast<uint32_t>(claim));
          from = expected + claim;
        }
      }
    }
  }
}

}  // namespace
