#pragma once
// The suite's demultiplexers, decoders and raw-video source registered in
// a private registry, as the program finds them in its component folder.

#include <string>

#include "tests/dshow/temp_registry.h"

namespace graph_test {

class RegisteredComponents {
 public:
  RegisteredComponents();
  static std::string File(const std::string& name);

 private:
  dshow_test::TempRegistry registry_;
};

}  // namespace graph_test
