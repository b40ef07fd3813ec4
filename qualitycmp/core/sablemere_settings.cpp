/*
 * Keeps the comparison's settings as text values under one key of the current user's registry
 * hive. Loading overlays what it finds on the caller's struct, so the values already there serve
 * as defaults and must be set beforehand. Three save functions share one writer and write separate
 * sets of values, so storing the window state leaves the metric choice as it was.
 */
#include "qualitycmp/core/sablemere_settings.h"

#include <charconv>
#include <initializer_list>
#include <utility>

#include "mainprog/backend/registry_values.h"

namespace {

// The whole text must be a decimal int in range: "-5" is stored, while "12px", " 12" or
// "99999999999" leaves the field as it was.
void ReadNumber(HKEY key, const char* name, int* field) {
  std::string text;
  ReadString(key, name, &text);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (!text.empty() && error == std::errc() && end == text.data() + text.size()) *field = value;
}

// The match is exact, so "yes" or "1" keeps the current value.
void ReadYesNo(HKEY key, const char* name, bool* field) {
  std::string text;
  ReadString(key, name, &text);
  if (text == "Yes") *field = true;
  if (text == "No") *field = false;
}

bool WriteAll(std::initializer_list<std::pair<const char*, std::string>> values) {
  ScopedKey key(HKEY_CURRENT_USER, kSablemereSettingsKey);
  if (!key.get()) return false;
  bool ok = true;
  // The write stands before "&& ok", so one failure doesn't skip the values after it; the size
  // counts the terminating null that REG_SZ data needs.
  for (const auto& [name, value] : values)
    ok = RegSetValueEx(key.get(), name, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1)) == 0 && ok;
  return ok;
}

const char* YesNo(bool value) { return value ? "Yes" : "No"; }

}  // namespace

// False means only that the key could not be opened, with the struct untouched; a rejected value
// still gives true.
bool LoadSablemereSettings(SablemereSettings* s) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kSablemereSettingsKey, &key) != 0) return false;
  ReadNumber(key, "Top", &s->top);
  ReadNumber(key, "Left", &s->left);
  // Read into a copy so that a stored 7 fails the range check without reaching the struct.
  int mode = s->visualisationMode;
  ReadNumber(key, "VisualizationMode", &mode);
  if (mode >= 0 && mode <= 3) s->visualisationMode = mode;
  std::string separator;
  ReadString(key, "Separator", &separator);
  if (separator == "," || separator == ";") s->separator = separator;
  std::string mediaType;
  ReadString(key, "MediaType", &mediaType);
  if (mediaType == "YV12" || mediaType == "UYVY" || mediaType == "YV12 R") s->mediaType = mediaType;
  ReadString(key, "Metrics", &s->metrics);
  ReadString(key, "FirstPathFolder", &s->firstPathFolder);
  ReadString(key, "SecondPathFolder", &s->secondPathFolder);
  ReadYesNo(key, "ShowSetWindow", &s->showSetWindow);
  ReadYesNo(key, "IndexingMPEG", &s->indexingMpeg);
  ReadNumber(key, "RutWidth", &s->rutWidth);
  ReadNumber(key, "RutHeight", &s->rutHeight);
  RegCloseKey(key);
  return true;
}

// Without a key the dialog shows even if showSetWindow is false.
bool FirstLoadShowsSettingsDialog(bool keyExists, const SablemereSettings& settings) {
  return !keyExists || settings.showSetWindow;
}

bool SaveSettings(const SablemereSettings& s) {
  return WriteAll({{"Separator", s.separator},
                   {"MediaType", s.mediaType},
                   {"Metrics", s.metrics},
                   {"ShowSetWindow", YesNo(s.showSetWindow)},
                   {"IndexingMPEG", YesNo(s.indexingMpeg)}});
}

bool SaveWindowState(const SablemereSettings& s) {
  return WriteAll({{"Top", std::to_string(s.top)},
                   {"Left", std::to_string(s.left)},
                   {"VisualizationMode", std::to_string(s.visualisationMode)},
                   {"FirstPathFolder", s.firstPathFolder},
                   {"SecondPathFolder", s.secondPathFolder}});
}

// Stored under the names LoadSablemereSettings reads into rutWidth and rutHeight.
bool StoreRawSize(int width, int height) {
  return WriteAll({{"RutWidth", std::to_string(width)}, {"RutHeight", std::to_string(height)}});
}
