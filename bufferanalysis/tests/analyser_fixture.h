#pragma once
// What the analyser's graph tests share: a private registry, the built
// components as the component folder, and the user's messages collected
// instead of printed.

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "bufferanalysis/notifier.h"
#include "tests/dshow/temp_registry.h"

namespace vessrin_test {

using Told = std::vector<std::pair<std::string, std::string>>;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      had_ = true;
      old_ = old;
    }
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

class AnalyserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vessrin::SetNotifier([this](const char* text, const char* caption) { told.emplace_back(text, caption); });
  }
  void TearDown() override { vessrin::SetNotifier({}); }

  dshow_test::TempRegistry registry;
  ScopedEnv components{"VELORAN_COMPONENT_DIR", VESSRIN_TEST_COMPONENT_DIR};
  Told told;
};

}  // namespace vessrin_test
