#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "tests/support/test_seed.h"

int main(int argc, char** argv) {
  // Widgets tests run without a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  test_support::ParseSeedArguments(argc, argv);
  return RUN_ALL_TESTS();
}
