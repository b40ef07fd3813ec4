/*
 * Makes damaged copies of a byte stream and hands them one by one to a parser callback, for a
 * stream built in a test or for a fixture. Both loops draw their mutants from one 64-bit generator
 * that runs on from mutant to mutant, so reaching mutant 57 again means making the ones before it.
 * The callback gets a second generator; however many numbers it takes, the mutants stay the same.
 */
#include "spl/tests/mutation.h"

#include <algorithm>
#include <cctype>

#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace spl_test {

namespace {

constexpr int kDefaultMutants = 300;

// Positions of 00 00 01 prefixes and 0xFF/0x47 sync-like bytes: where the
// headers of most formats begin.
std::vector<size_t> Landmarks(const std::vector<uint8_t>& data) {
  std::vector<size_t> marks;
  for (size_t i = 0; i + 2 < data.size(); ++i)
    if ((data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) || data[i] == 0xFF || data[i] == 0x47)
      marks.push_back(i);
  return marks;
}

size_t Pick(std::mt19937_64& rng, size_t n) { return n ? rng() % n : 0; }

// A position near a landmark most of the time, anywhere otherwise.
size_t Position(const std::vector<uint8_t>& data, const std::vector<size_t>& marks, std::mt19937_64& rng) {
  if (data.empty()) return 0;
  // The marks were taken from the original, and the mutant may have shrunk since, so the sum is
  // clamped to the last byte.
  if (!marks.empty() && rng() % 4 != 0) return std::min(data.size() - 1, marks[Pick(rng, marks.size())] + Pick(rng, 24));
  return Pick(rng, data.size());
}

}  // namespace

std::vector<uint8_t> Mutate(const std::vector<uint8_t>& original, std::mt19937_64& rng) {
  std::vector<uint8_t> data = original;
  const std::vector<size_t> marks = Landmarks(original);
  const int operations = 1 + static_cast<int>(rng() % 4);
  static constexpr uint8_t kInteresting[] = {0x00, 0x01, 0xFF, 0x7F, 0x80, 0xB3, 0xB5, 0xB8, 0x47, 0x03};
  // A truncation at 0 or a cut can empty the data, and the cases below need at least one byte, as
  // they rely on size() - 1 and on at < size().
  for (int op = 0; op < operations && !data.empty(); ++op) {
    const size_t at = Position(data, marks, rng);
    switch (rng() % 6) {
      case 0:  // flip a few bits
        for (int i = 0, n = 1 + static_cast<int>(rng() % 8); i < n; ++i)
          data[std::min(data.size() - 1, at + Pick(rng, 16))] ^= static_cast<uint8_t>(1u << (rng() % 8));
        break;
      case 1:  // overwrite with values parsers test for
        for (int i = 0, n = 1 + static_cast<int>(rng() % 4); i < n; ++i)
          data[std::min(data.size() - 1, at + Pick(rng, 8))] = kInteresting[Pick(rng, std::size(kInteresting))];
        break;
      case 2:  // truncate
        data.resize(at);
        break;
      case 3: {  // splice another part of the original over this one
        const size_t from = Pick(rng, original.size());
        // At least 1 and within both buffers: with 1000 original bytes, from 990 leaves at most 10
        // to copy. The mutant keeps its size.
        const size_t n = std::min({Pick(rng, 2048) + 1, original.size() - from, data.size() - at});
        std::copy_n(original.begin() + static_cast<std::ptrdiff_t>(from), n, data.begin() + static_cast<std::ptrdiff_t>(at));
        break;
      }
      case 4: {  // duplicate a part of the original here
        const size_t from = Position(original, marks, rng);
        const size_t n = std::min(Pick(rng, 512) + 1, original.size() - from);
        // Copying from the original, not from data, keeps the source iterators valid when the
        // insert reallocates.
        data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), original.begin() + static_cast<std::ptrdiff_t>(from),
                    original.begin() + static_cast<std::ptrdiff_t>(from + n));
        break;
      }
      default: {  // cut a part out
        const size_t n = std::min(Pick(rng, 64) + 1, data.size() - at);
        data.erase(data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + n));
        break;
      }
    }
  }
  return data;
}

// Drops each character that is not a letter or digit and capitalises the next one, as test names
// allow no dots: "ves_mpeg2.m2v" with "Plain" becomes VesMpeg2M2vPlain. The parser is appended
// unchanged.
std::string MutationTargetName(const testing::TestParamInfo<MutationTarget>& info) {
  std::string name;
  bool upper = true;
  for (const char* p = info.param.fixture; *p; ++p) {
    if (!std::isalnum(static_cast<unsigned char>(*p))) {
      upper = true;
      continue;
    }
    name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
    upper = false;
  }
  return name + info.param.parser;
}

void RunMutants(const std::vector<uint8_t>& original,
                void (*run)(const std::vector<uint8_t>& mutant, std::mt19937& rng)) {
  const uint64_t seed = test_support::Seed();
  std::mt19937_64 rng(seed);
  std::mt19937 sizes(static_cast<uint32_t>(seed));
  for (int i = 0, n = test_support::Iterations(kDefaultMutants); i < n; ++i) {
    const std::vector<uint8_t> mutant = Mutate(original, rng);
    SCOPED_TRACE(testing::Message() << "seed " << seed << " mutant " << i << " (" << mutant.size() << " bytes)");
    run(mutant, sizes);
    // A failed ASSERT in the callback leaves only the callback, so the loop has to ask; failed
    // EXPECTs let it go on.
    if (testing::Test::HasFatalFailure()) return;
  }
}

TEST_P(ParserMutation, SurvivesMutantsOfTheFixture) {
  const std::vector<uint8_t> original = test_support::ReadTestData(GetParam().fixture);
  ASSERT_FALSE(original.empty());
  const uint64_t seed = test_support::Seed();
  // Mixing in the row's name gives rows that share a fixture different mutants under one seed. The
  // index 0 is a filler, as the name function reads only param.
  std::mt19937_64 rng(seed ^ std::hash<std::string>{}(MutationTargetName({GetParam(), 0})));
  std::mt19937 sizes(static_cast<uint32_t>(seed));
  const int count = test_support::Iterations(kDefaultMutants);
  for (int i = 0; i < count; ++i) {
    const std::vector<uint8_t> mutant = Mutate(original, rng);
    SCOPED_TRACE(testing::Message() << "seed " << seed << " mutant " << i << " (" << mutant.size() << " bytes)");
    GetParam().run(mutant, sizes);
    if (HasFatalFailure()) return;
  }
}

}  // namespace spl_test
