#include "qualitycmp/graph/tests/graph_components.h"

#include <gtest/gtest.h>

#include "platform/com/module_loader.h"
#include "platform/dshow/registration.h"

namespace graph_test {

std::string RegisteredComponents::File(const std::string& name) {
  return std::string(QUALITYCMP_COMPONENT_DIR) + "/" + name;
}

RegisteredComponents::RegisteredComponents() {
  RegisterBuiltinClasses();
  for (const char* file : {"Dunmarrow.so", "Quellmar.so", "Caldrith.so", "Ostrevin.so", "Halcyd.so", "RawSource.so"})
    EXPECT_EQ(RegisterServerFile(File(file)), S_OK) << file;
}

}  // namespace graph_test
