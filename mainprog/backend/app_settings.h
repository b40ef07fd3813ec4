#pragma once
// AppSettings: every choice of Pelisk's user, kept in one record and in the
// registry under HKEY_CURRENT_USER "Software\Veloran\Palisor". The user
// interface edits it; engine threads read published copies (settings_store.h).

#include <array>
#include <cstdint>
#include <string>

#include "mainprog/backend/colour_schemes.h"

struct SettingsPoint {
  int32_t x = 0, y = 0;
  bool operator==(const SettingsPoint&) const = default;
};
struct SettingsSize {
  int32_t cx = 0, cy = 0;
  bool operator==(const SettingsSize&) const = default;
};

constexpr const char* kPeliskSettingsKey = "Software\\Veloran\\Palisor";

struct AppSettings {
  SettingsPoint m_dlgMainPos;
  SettingsPoint m_dlgInfoPos;
  SettingsSize m_dlgInfoSize{401, 473};
  int32_t m_nDlgInfoPage = 0;  // 0 File, 1 Picture, 2 Headers, 3 MB
  int32_t m_bRememberScaleMode = 1;
  int32_t m_eScaleMode = 0;  // chart zoom 0..4
  int32_t m_bUseCustomTmpDir = 0;
  std::string m_strCustomTmpDir;
  int32_t m_eNavigationMode = 0;  // display, stream, I, P, B, I and P
  int32_t m_bRememberNavMode = 1;
  std::array<std::string, 5> m_strRecentFile;
  int32_t m_eFindSelect = 0;     // display order, stream order, offset, time
  int32_t m_eVPresentMode = 0;   // YUV, Y, U, V
  int32_t m_bRememberVPresentMode = 0;
  int32_t m_eStatDelimeter = 0;  // 0 commas, otherwise semicolons
  uint32_t m_dwStatFlags = 0xFFFF;
  int32_t m_nVideoScale = 3;  // not stored
  int32_t m_bBRLinesAvgVisible = 0;
  int32_t m_bBRLinesMomVisible = 0;
  int32_t m_bBRLinesCurVisible = 0;
  int32_t m_bCBTCoeffVisible = 0;
  int32_t m_bCBMVVisible = 0;
  int32_t m_bCBIPredVisible = 0;
  int32_t m_bDlgInfoVisible = 0;
  int32_t m_bMbSliceBndVisible = 0;
  int32_t m_bMbPartitionVisible = 0;
  int32_t m_bMbMVectorsVisible = 0;
  int32_t m_bMbQuantVisible = 0;
  int32_t m_bNumbersOnQuantizer = 0;
  int32_t m_bMbTypesVisible = 0;
  int32_t m_bMbSizeVisible = 0;
  int32_t m_bFirstRefIDVisible = 0;
  int32_t m_bDisplayChBarDelimiter = 1;
  int32_t m_eInterlaceView = 0;  // 0 macroblock pairs, 1 solid fields
  ChartBarColors m_chartBarColors;
  Mpeg2Colors m_mpeg2Colors;
  AvcColors m_avcColors;
  Mpeg4Colors m_mpeg4Colors;
  int32_t m_bInternalMode = 0;      // not stored
  int32_t m_bAddAudioDecoding = 0;  // not stored
  uint32_t m_dwRegister = 0;

  // Missing values, and values of another type, leave the field as it is;
  // choices outside their range are brought into it.
  void Load();
  void Save() const;
};
