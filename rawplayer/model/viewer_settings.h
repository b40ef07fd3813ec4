#pragma once
// The player's remembered working state, kept in the registry between runs.

#include <string>

#include "rawplayer/model/picture_format.h"

struct ViewerSettings {
  int gridEnabled = 0;
  int gridSizeCx = 0;  // grid step exponents: 0 none, 1..5 every 2..32 pixels
  int gridSizeCy = 0;
  std::string compFileName;  // the reference file
  int renderOrder = 1;       // 1 cascaded, 0 stacked
  int diffPresentMode = 0;
  int statMode = 0;
  int statWriteDelimiter = 0;
  int goldenEyeIndex = 0;  // inspector page
  int goldenEyeVisible = 0;
  int initialWidth = 320;  // proposed for files without a header
  int initialHeight = 240;
  int initialRate = 25;
  int initialFileMode = kFormatIyuv;
  int zoomSourceX = 0, zoomSourceY = 0;  // top-left corners of the zoom windows
  int zoomOriginalX = 0, zoomOriginalY = 0;
  int zoomResultX = 0, zoomResultY = 0;
  int psnrType = 0;

  // The geometry proposed for a file without a header.
  PictureGeometry InitialGeometry() const { return {initialFileMode, initialWidth, initialHeight, initialRate}; }
};

// The registry key under HKEY_CURRENT_USER.
inline constexpr const char* kViewerSettingsKey = "Software\\Veloran\\QorvViewer";

// Values missing or of the wrong type leave the field as it is.
void LoadViewerSettings(ViewerSettings* settings);
void SaveViewerSettings(const ViewerSettings& settings);
