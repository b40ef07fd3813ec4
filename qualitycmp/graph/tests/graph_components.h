#pragma once
// The suite's demultiplexers and decoders registered in a private registry,
// as graph building finds them in the program's component folder.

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
