/*
 * Keeps the run's options in process-wide variables, so ParseSeedArguments has to run before tests
 * read them; unknown arguments are ignored.
 */
#include "tests/support/test_seed.h"

#include <cstdlib>
#include <string>

namespace test_support {

namespace {
uint64_t gSeed = 20261212;
int gIterations = -1;
int gMutant = -1;
}  // namespace

void ParseSeedArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Base 0 also accepts hexadecimal seeds such as 0x10.
    if (arg.starts_with("--seed=")) gSeed = std::strtoull(arg.c_str() + 7, nullptr, 0);
    else if (arg.starts_with("--iterations=")) gIterations = std::atoi(arg.c_str() + 13);
    else if (arg.starts_with("--mutant=")) gMutant = std::atoi(arg.c_str() + 9);
  }
}

uint64_t Seed() { return gSeed; }
// Zero, negative or non-numeric counts also give the fallback.
int Iterations(int fallback) { return gIterations > 0 ? gIterations : fallback; }
int MutantIndex() { return gMutant; }

}  // namespace test_support
