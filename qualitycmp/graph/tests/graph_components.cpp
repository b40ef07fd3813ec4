#include "qualitycmp/graph/tests/graph_components.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/com/module_loader.h"
#include "platform/dshow/registration.h"

namespace graph_test {

std::string RegisteredComponents::File(const std::string& name) {
  return std::string(QUALITYCMP_COMPONENT_DIR) + "/" + name;
}

RegisteredComponents::RegisteredComponents() {
  RegisterBuiltinClasses();
  for (const char* file : {"Dunmarrow.so", "Quellmar.so", "Caldrith.so", "Ostrevin.so", "Halcyd.so", "RawSource.so",
                           "AviSplitter.so"}) {
    // Loaded once for the whole program: libraries they pull in (the
    // codecs' thread pools) keep what they allocated until exit instead of
    // being unloaded under it between tests.
    static std::set<std::string> kept;
    if (kept.insert(file).second) {
      EXPECT_NE(CoLoadLibrary(File(file)), nullptr) << file;
    }
    EXPECT_EQ(RegisterServerFile(File(file)), S_OK) << file;
  }
}

}  // namespace graph_test
