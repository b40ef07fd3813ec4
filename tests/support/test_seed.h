#pragma once
// Seeds and counts for randomised tests: a fixed default, printed with every
// failure, overridable with --seed=N and --iterations=N on the command line;
// --mutant=N runs only the N-th input of a loop that can make each one alone.

#include <cstdint>

namespace test_support {

void ParseSeedArguments(int argc, char** argv);
uint64_t Seed();
// `fallback` unless --iterations=N was given.
int Iterations(int fallback);
// The N of --mutant=N; -1 when not given.
int MutantIndex();

}  // namespace test_support
