/*
 * Loads the built metric plug-ins for the tests' host, each loader message failing the running
 * test, and reads a single stored settings value back as text for comparison.
 */
#include "qualitycmp/shell/dialogs/tests/dialog_fixture.h"

#include "mainprog/backend/registry_values.h"
#include "qualitycmp/core/sablemere_settings.h"

namespace dialogs_test {

RecordingHost::RecordingHost() : pluginFolder(QUALITYCMP_PLUGIN_DIR), session_(&plugins_, &sessionPrompter) {
  plugins_.Load(QUALITYCMP_PLUGIN_DIR, [](const std::string& m) { ADD_FAILURE() << m; });
}

std::string StoredValue(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kSablemereSettingsKey, &key) != 0) return "<no key>";
  std::string value = "<none>";
  ReadString(key, name, &value);
  RegCloseKey(key);
  return value;
}

}  // namespace dialogs_test
