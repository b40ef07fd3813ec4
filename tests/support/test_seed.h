#pragma once
// Seeds and counts for randomised tests: a fixed default, printed with every
// failure, overridable with --seed=N and --iterations=N on the command line.

#include <cstdint>

namespace test_support {

void ParseSeedArguments(int argc, char** argv);
uint64_t Seed();
// `fallback` unless --iterations=N was given.
int Iterations(int fallback);

}  // namespace test_support
