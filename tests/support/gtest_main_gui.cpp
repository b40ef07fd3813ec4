#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "tests/support/test_seed.h"

// Under the leak checker: the X platform plugin opens a D-Bus connection
// whose buffers the system's D-Bus library keeps to the end; they are not
// ours to free. Read by the sanitizer runtime; unused in other builds.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

int main(int argc, char** argv) {
  // Widgets tests run without a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  test_support::ParseSeedArguments(argc, argv);
  return RUN_ALL_TESTS();
}
