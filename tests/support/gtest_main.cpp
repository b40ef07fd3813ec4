/*
 * Runs all tests after GoogleTest, then the seed parser, read the arguments.
 */
#include <gtest/gtest.h>

#include "tests/support/test_seed.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  test_support::ParseSeedArguments(argc, argv);
  return RUN_ALL_TESTS();
}
