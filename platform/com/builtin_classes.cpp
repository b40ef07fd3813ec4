/*
 * Maps class ids to creation functions under one mutex; a lookup returns a copied pointer, which
 * the caller runs after the lock is dropped.
 */
#include "platform/com/builtin_classes.h"

#include <map>
#include <mutex>

namespace {

std::mutex gBuiltinLock;

// Built on first use, so a registration during static initialization finds a constructed map.
std::map<GUID, ComCreateFunction>& Table() {
  static std::map<GUID, ComCreateFunction> table;
  return table;
}

}  // namespace

void CoRegisterBuiltinClass(REFCLSID clsid, ComCreateFunction create) {
  std::lock_guard lock(gBuiltinLock);
  Table()[clsid] = create;
}

bool CoRevokeBuiltinClass(REFCLSID clsid) {
  std::lock_guard lock(gBuiltinLock);
  return Table().erase(clsid) > 0;
}

ComCreateFunction CoFindBuiltinClass(REFCLSID clsid) {
  std::lock_guard lock(gBuiltinLock);
  auto it = Table().find(clsid);
  return it == Table().end() ? nullptr : it->second;
}
