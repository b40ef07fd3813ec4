// A component with one class, for testing registration and loading.

#include "platform/com/server.h"
#include "platform/tests/test_component.h"

namespace {

class TestCounter : public ComObject<ITestCounter> {
 public:
  int32_t Next() override { return ++value_; }

 private:
  int32_t value_ = 0;
};

constexpr ComClassEntry kClasses[] = {
    {CLSID_TestCounter, "Veloran Test Counter", &CreateInstanceOf<TestCounter>, "Both"},
};

}  // namespace

VELORAN_COM_SERVER_EXPORTS(kClasses)

// Not exported: the loader tests check that it stays private.
extern "C" int InternalHelper() { return 42; }
