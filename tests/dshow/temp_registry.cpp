/*
 * Each filter class added goes into the table of built-in classes and into the filter registry;
 * its CLSID is kept so that the destructor can revoke it.
 */
#include "tests/dshow/temp_registry.h"

#include "platform/com/builtin_classes.h"
#include "platform/dshow/registration.h"

namespace dshow_test {

TempRegistry::TempRegistry() { RegisterBuiltinClasses(); }

TempRegistry::~TempRegistry() {
  for (const CLSID& clsid : added_) CoRevokeBuiltinClass(clsid);
}

void TempRegistry::AddBuiltinFilter(const RegisteredFilter& filter, ComCreateFunction create) {
  CoRegisterBuiltinClass(filter.clsid, create);
  added_.push_back(filter.clsid);
  filter_registry::RegisterFilter(filter);
}

}  // namespace dshow_test
