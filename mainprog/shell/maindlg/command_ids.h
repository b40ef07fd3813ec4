#pragma once
// The main dialog's command ids: menu 129, toolbar 136, accelerator table
// 138 and the system menu. They are identities only (the tables and the
// state functions key on them).

#include <cstdint>

namespace pelisk_cmd {

// File.
constexpr int32_t kOpen = 57601;
constexpr int32_t kSaveIndex = 32787;
constexpr int32_t kClose = 57602;
constexpr int32_t kRecentFirst = 32778;  // 32778..32782
constexpr int32_t kRecentCount = 5;
constexpr int32_t kExit = 32771;
// View.
constexpr int32_t kInfo = 32825;
constexpr int32_t kSliceBoundaries = 32813;
constexpr int32_t kPartitions = 32814;
constexpr int32_t kMotionVectors = 32815;
constexpr int32_t kQuantizer = 32809;
constexpr int32_t kMbTypes = 32816;
constexpr int32_t kMbSize = 32817;
constexpr int32_t kPairMb = 32846;
constexpr int32_t kSolidFields = 32847;
constexpr int32_t kAverageBitrate = 32827;
constexpr int32_t kInstantBitrate = 32830;
constexpr int32_t kCurrentBitrate = 32829;
constexpr int32_t kCoefficientsSize = 32859;
constexpr int32_t kMvSize = 32860;
constexpr int32_t kIPredSize = 32861;
constexpr int32_t kColourYuv = 32789;  // 32789..32792: YUV, Y, U, V
constexpr int32_t kScale25 = 32802;    // 32802, then 32804..32807
constexpr int32_t kScale50 = 32804;
constexpr int32_t kScale100 = 32805;
constexpr int32_t kScale200 = 32806;
constexpr int32_t kScale400 = 32807;
// Tools and Help.
constexpr int32_t kSaveStatistics = 32797;
constexpr int32_t kSavePicture = 32854;
constexpr int32_t kOptions = 32796;
constexpr int32_t kHelpContents = 32785;
constexpr int32_t kAbout = 32773;
// Toolbar drop-downs.
constexpr int32_t kBitrateLinesDrop = 32801;
constexpr int32_t kColourSpaceDrop = 32795;
constexpr int32_t kZoomDrop = 32800;
// Accelerators only.
constexpr int32_t kAccelOpen = 32783;
constexpr int32_t kAccelSaveIndex = 32840;
constexpr int32_t kAccelFind = 32848;
constexpr int32_t kAccelRecent = 32831;
constexpr int32_t kAccelOverlayFirst = 32833;  // 32833..32838
constexpr int32_t kNumbersOnQuantizer = 32811;
constexpr int32_t kFirstRefId = 32823;
constexpr int32_t kNextFrame = 32842;
constexpr int32_t kPrevFrame = 32843;
constexpr int32_t kLetterI = 32850;
constexpr int32_t kLetterD = 32851;
constexpr int32_t kLetterQ = 32852;
constexpr int32_t kSwitchWindow = 32855;
// System menu.
constexpr int32_t kSysAbout = 16;
constexpr int32_t kSysShowGraph = 4096;
constexpr int32_t kSysUpdateStatWhenPlay = 8192;
constexpr int32_t kSysUseClock = 32768;
constexpr int32_t kSysAddAudioDecoding = 32800;

// The video scale (1..5) of a scale item, 0 for another id.
constexpr int32_t ScaleOfCommand(int32_t id) {
  if (id == kScale25) return 1;
  if (id >= kScale50 && id <= kScale400) return id - kScale50 + 2;
  return 0;
}

}  // namespace pelisk_cmd
