#pragma once
// main() of a benchmark that paints through Qt without a screen: the
// benchmarks run, then `print` reads their seconds.

#include <QGuiApplication>
#include <cstdlib>
#include <functional>

#include "bench/seconds_reporter.h"

inline int RunOffscreenBenchmarks(int argc, char** argv, const std::function<void()>& registerAll,
                                  const std::function<void(const SecondsReporter&)>& print) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (registerAll) registerAll();
  SecondsReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print(reporter);
  benchmark::Shutdown();
  return 0;
}
