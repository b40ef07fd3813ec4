#pragma once
// The comparison program's stored settings: text values under
// HKEY_CURRENT_USER "Software\Veloran\Sablemere". Values are stored whole
// (a window at -1920 or a raw width of 10000 reads back as written); a
// value of another type, or one that does not parse, keeps the default.

#include <string>

inline constexpr const char* kSablemereSettingsKey = "Software\\Veloran\\Sablemere";

struct SablemereSettings {
  std::string separator = ",";
  std::string mediaType = "YV12";
  std::string metrics;  // selection string; empty when never stored
  bool showSetWindow = false;
  bool indexingMpeg = false;
  int top = 300;
  int left = 300;
  int visualisationMode = 3;  // "Subtraction"
  std::string firstPathFolder;
  std::string secondPathFolder;
  int rutWidth = 0;  // last accepted raw picture size, 0 when none
  int rutHeight = 0;
};

// Reads the stored values over `settings`; false when the key does not exist.
bool LoadSablemereSettings(SablemereSettings* settings);
// The first load shows the settings dialog when there is no key or
// "ShowSetWindow" is "Yes".
bool FirstLoadShowsSettingsDialog(bool keyExists, const SablemereSettings& settings);

// Each writer returns false when the key can be neither opened nor created
// or a value cannot be written.
// The settings dialog's OK: separator, media type, metrics, show at start,
// MPEG indexing.
bool SaveSettings(const SablemereSettings& settings);
// Window position, visualisation mode and the last folders.
bool SaveWindowState(const SablemereSettings& settings);
// The raw parameters dialog's accepted size.
bool StoreRawSize(int width, int height);
