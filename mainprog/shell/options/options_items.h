#pragma once
// What the options pages edit, Qt-free: the 35 colours offered by name, the
// statistics file's columns, and the default colour scheme.

#include <array>
#include <cstdint>
#include <vector>

#include "mainprog/backend/app_settings.h"

// One colour of the settings record as the "Interface" page lists it.
struct ColourItem {
  const char* name;
  COLORREF* colour;
};
// The chart bar's and bitrate lines' colours, then MPEG-2, H.264 and
// MPEG-4, each pointing into `settings`. The chart's intra-prediction
// colour is fixed and not offered.
std::vector<ColourItem> ColourItems(AppSettings& settings);

// "Use Default Color Scheme": every colour record back to its defaults.
void SetDefaultColours(AppSettings& settings);

// The statistics file's columns: check box id, caption and bit.
struct StatColumn {
  int id;
  const char* caption;
  uint32_t bit;
};
inline constexpr std::array<StatColumn, 5> kStatColumns{{
    {1038, "Number", 0x01},
    {1040, "Type", 0x02},
    {1041, "Offset", 0x04},
    {1042, "Time", 0x08},
    {1043, "Size", 0x10},
}};
// `flags` with `bit` set or cleared; the other bits are kept.
constexpr uint32_t WithStatColumn(uint32_t flags, uint32_t bit, bool checked) {
  return checked ? flags | bit : flags & ~bit;
}
