/*
 * Keeps the main dialog's menu, toolbar and accelerators as constant arrays and hands them out as
 * spans. The rows stand in display order, and their ids are what the menu and toolbar state
 * functions use to name a command. The key hints in the menu are plain text, and the accelerators
 * carry ids of their own, such as kAccelOpen beside kOpen, so changing a key means editing both
 * tables.
 */
#include "mainprog/shell/maindlg/command_tables.h"

#include "mainprog/shell/maindlg/command_ids.h"

using namespace pelisk_cmd;

namespace {

// The tree is flattened into depths: a popup's items are the deeper rows that follow it. "Video
// Scale" at depth 1 owns the five depth 2 rows after it, and "&Tools" at depth 0 ends both it and
// "&View". With id 0, a text makes the row a popup and a null text makes it a separator, so moving
// a row can change its parent.
constexpr MenuEntry kMenu[] = {
    {0, 0, "&File"},
    {1, kOpen, "Open...\tCtrl+O"},
    {1, kSaveIndex, "Save Index...\tCtrl+S"},
    {1, kClose, "&Close"},
    {1, 0, nullptr},
    {1, kExit, "Exit"},
    {0, 0, "&View"},
    {1, kInfo, "Info"},
    {1, 0, "Statistics"},
    {2, kSliceBoundaries, "Slice Boundaries\tCtrl+1"},
    {2, kPartitions, "Partitions\tCtrl+2"},
    {2, kMotionVectors, "Motion Vectors\tCtrl+3"},
    {2, kQuantizer, "Quantizer\tCtrl+4"},
    {2, kMbTypes, "MB Types\tCtrl+5"},
    {2, kMbSize, "MB Size\tCtrl+6"},
    {1, 0, "Interlace"},
    {2, kPairMb, "Pair Mb"},
    {2, kSolidFields, "Solid Fields"},
    {1, 0, "Additional Info"},
    {2, kAverageBitrate, "Average Bitrate Lines"},
    {2, kInstantBitrate, "Instant Bitrate Lines"},
    {2, kCurrentBitrate, "Current Bitrate Lines"},
    {2, 0, nullptr},
    {2, kCoefficientsSize, "Transform Coefficients size"},
    {2, kMvSize, "MV size"},
    {2, kIPredSize, "IPred size"},
    {1, 0, "Color Space"},
    {2, kColourYuv, "YUV"},
    {2, kColourYuv + 1, "Y"},
    {2, kColourYuv + 2, "U"},
    {2, kColourYuv + 3, "V"},
    {1, 0, "Video Scale"},
    {2, kScale25, "25%"},
    {2, kScale50, "50%"},
    {2, kScale100, "100%"},
    {2, kScale200, "200%"},
    {2, kScale400, "400%"},
    {0, 0, "&Tools"},
    {1, kSaveStatistics, "Save statistics..."},
    {1, kSavePicture, "Save picture ..."},
    {1, 0, nullptr},
    {1, kOptions, "Options..."},
    {0, 0, "&Help"},
    {1, kHelpContents, "Contents..."},
    {1, kAbout, "About..."},
};

// `{0}` leaves the tip null and dropDown false, which makes a separator.
constexpr ToolbarEntry kToolbar[] = {
    {kOpen, "open file"},
    {kSaveIndex, "save index"},
    {0},
    {kBitrateLinesDrop, "bitrate lines", true},
    {kColourSpaceDrop, "color space", true},
    {kZoomDrop, "zoom", true},
    {0},
    {kInfo, "show\\hide info"},
    {0},
    {kSliceBoundaries, "slice boundaries"},
    {kPartitions, "partitions"},
    {kMotionVectors, "motion vectors"},
    {kQuantizer, "quantizer"},
    {kMbTypes, "mb types"},
    {kMbSize, "mb size"},
};

// Ctrl+1 to Ctrl+6 count up from kAccelOverlayFirst, so Ctrl+3 sends 32835, not the menu's
// kMotionVectors, 32815.
constexpr AcceleratorEntry kAccelerators[] = {
    {"Ctrl+O", kAccelOpen},
    {"Ctrl+S", kAccelSaveIndex},
    {"Ctrl+F", kAccelFind},
    {"Ctrl+R", kAccelRecent},
    {"Ctrl+1", kAccelOverlayFirst},
    {"Ctrl+2", kAccelOverlayFirst + 1},
    {"Ctrl+3", kAccelOverlayFirst + 2},
    {"Ctrl+4", kAccelOverlayFirst + 3},
    {"Ctrl+5", kAccelOverlayFirst + 4},
    {"Ctrl+6", kAccelOverlayFirst + 5},
    {"Ctrl+N", kNumbersOnQuantizer},
    {"Ctrl+T", kFirstRefId},
    {"Right", kNextFrame},
    {"Left", kPrevFrame},
    {"Ctrl+I", kLetterI},
    {"Ctrl+D", kLetterD},
    {"Ctrl+Q", kLetterQ},
    {"Ctrl+Tab", kSwitchWindow},
    {"Ctrl+I", 32857},
};

}  // namespace

// The arrays have static storage, so the spans stay valid for the whole run, and a new row changes
// their length by itself.
std::span<const MenuEntry> MainMenuEntries() { return kMenu; }
std::span<const ToolbarEntry> ToolbarEntries() { return kToolbar; }
std::span<const AcceleratorEntry> AcceleratorEntries() { return kAccelerators; }
