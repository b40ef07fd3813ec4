#pragma once
// A seeded, replayable mutation loop over the fixtures of testdata/. Each
// mutant (bits flipped, bytes overwritten, truncated, spliced, duplicated or
// cut out, mostly near start codes, where the headers are) runs through one
// parser entry, which must not crash, read outside its data (the sanitizer
// build checks every read) or hang (the test's time limit).
//
// A format adds its parsers with rows in its own test file:
//
//   INSTANTIATE_TEST_SUITE_P(Ves, ParserMutation,
//       testing::Values(MutationTarget{"ves_mpeg2.m2v", "Plain", &RunVesPlain}, ...),
//       MutationTargetName);
//
// Each row runs 300 mutants; --iterations=N runs N per row instead, and
// --seed=N another replayable sequence (the failing seed and mutant number
// are printed).

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace spl_test {

struct MutationTarget {
  const char* fixture;  // in testdata/
  const char* parser;   // part of the test name
  // Runs the parser over one mutant; rng picks read or piece sizes.
  void (*run)(const std::vector<uint8_t>& mutant, std::mt19937& rng);
};

std::string MutationTargetName(const testing::TestParamInfo<MutationTarget>& info);

// One mutant of the original, drawn from rng.
std::vector<uint8_t> Mutate(const std::vector<uint8_t>& original, std::mt19937_64& rng);

// The same loop over a stream built in the test (no file in testdata/):
// run over 300 mutants (or --iterations=N), the seed and mutant number
// traced, until the first fatal failure.
void RunMutants(const std::vector<uint8_t>& original,
                void (*run)(const std::vector<uint8_t>& mutant, std::mt19937& rng));

class ParserMutation : public testing::TestWithParam<MutationTarget> {};

}  // namespace spl_test
