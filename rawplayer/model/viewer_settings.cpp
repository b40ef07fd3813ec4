/*
 * Moves ViewerSettings to and from registry values under one key of the current user. One table
 * pairs value names with integer fields and serves both directions, while the reference file name
 * is a string and handled separately. If the key can't be opened, loading and saving return
 * without doing anything.
 */
#include "rawplayer/model/viewer_settings.h"

#include <cstring>
#include <utility>
#include <vector>

#include "platform/registry/registry.h"

namespace {

// Registry value names: the names the settings have always been stored under.
std::vector<std::pair<const char*, int*>> IntegerValues(ViewerSettings& s) {
  // The pointers lead into s, so the list is usable only as long as that object lives. A new
  // integer setting needs one row here to be both loaded and saved.
  return {{"m_bGridEnabled", &s.gridEnabled},
          {"m_GridSize.cx", &s.gridSizeCx},
          {"m_GridSize.cy", &s.gridSizeCy},
          {"m_RenderOrder", &s.renderOrder},
          {"m_DiffPresentMode", &s.diffPresentMode},
          {"m_StatMode", &s.statMode},
          {"m_StatWriteDelimeter", &s.statWriteDelimiter},
          {"m_nGoldenEyeIndex", &s.goldenEyeIndex},
          {"m_bGoldenEyeVisible", &s.goldenEyeVisible},
          {"m_InitialSize.cx", &s.initialWidth},
          {"m_InitialSize.cy", &s.initialHeight},
          {"m_nInitialRate", &s.initialRate},
          {"m_InitialFileMode", &s.initialFileMode},
          {"m_ZRSrcPos.x", &s.zoomSourceX},
          {"m_ZRSrcPos.y", &s.zoomSourceY},
          {"m_ZROrgPos.x", &s.zoomOriginalX},
          {"m_ZROrgPos.y", &s.zoomOriginalY},
          {"m_ZRResPos.x", &s.zoomResultX},
          {"m_ZRResPos.y", &s.zoomResultY},
          {"m_ePsnrType", &s.psnrType}};
}

constexpr const char* kCompFileName = "m_strCompFileName";

// Owns the key handle for the length of one load or save, so the early returns close it too. A
// null handle means opening failed, and callers test for it. Copying is ruled out because two
// owners would close the same handle twice.
class SettingsKey {
 public:
  SettingsKey() {
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kViewerSettingsKey, &key_) != 0) key_ = nullptr;
  }
  ~SettingsKey() {
    if (key_) RegCloseKey(key_);
  }
  SettingsKey(const SettingsKey&) = delete;
  SettingsKey& operator=(const SettingsKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

void LoadViewerSettings(ViewerSettings* settings) {
  SettingsKey key;
  if (!key.get()) return;
  for (auto [name, field] : IntegerValues(*settings)) {
    // Set afresh for each value, because the query overwrites size with the size of what it found.
    DWORD type = 0, value = 0, size = sizeof value;
    // The field changes only if the value exists, is a DWORD and fills it completely; otherwise it
    // keeps what the caller had.
    if (RegQueryValueEx(key.get(), name, &type, reinterpret_cast<BYTE*>(&value), &size) == 0 &&
        type == REG_DWORD && size == sizeof value)
      *field = static_cast<int>(value);
  }
  DWORD type = 0, size = 0;
  // Unlike the integers, the name is emptied before the query, so a missing or wrongly typed value
  // gives "" and not the old text.
  settings->compFileName.clear();
  if (RegQueryValueEx(key.get(), kCompFileName, &type, nullptr, &size) != 0 ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return;
  // The first query gave only the type and the size. One zero byte is added so that text stored
  // without its terminator still ends inside the buffer.
  std::vector<BYTE> text(size + 1, 0);
  if (RegQueryValueEx(key.get(), kCompFileName, &type, text.data(), &size) != 0) return;
  // Stops at the first zero byte, so the stored terminator doesn't become part of the name.
  settings->compFileName.assign(reinterpret_cast<const char*>(text.data()),
                                strnlen(reinterpret_cast<const char*>(text.data()), size));
}

void SaveViewerSettings(const ViewerSettings& settings) {
  SettingsKey key;
  if (!key.get()) return;
  // IntegerValues needs an object it may point into for writing, which the const argument is not;
  // the copy is only read.
  ViewerSettings copy = settings;
  for (auto [name, field] : IntegerValues(copy)) {
    // A negative number survives the trip: -1 is stored as 0xFFFFFFFF and the cast while loading
    // turns it back into -1.
    const DWORD value = static_cast<DWORD>(*field);
    RegSetValueEx(key.get(), name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  }
  // The size counts the terminating zero as well.
  RegSetValueEx(key.get(), kCompFileName, REG_SZ, reinterpret_cast<const BYTE*>(settings.compFileName.c_str()),
                static_cast<DWORD>(settings.compFileName.size() + 1));
}
