#pragma once
// The main dialog's command tables as data: menu 129 with its texts and
// key hints, toolbar 136 in order with the tool tips of the string table,
// and accelerator table 138.

#include <cstdint>
#include <span>

struct MenuEntry {
  int32_t depth = 0;     // 0 a top-level menu, 1 its items, 2 a submenu's items
  int32_t id = 0;        // 0 for a popup or a separator
  const char* text = nullptr;  // nullptr for a separator
};

// Menu 129 in order. The "Recent Files" popup is not here: it is inserted
// two places after "&Close" at run time.
std::span<const MenuEntry> MainMenuEntries();

struct ToolbarEntry {
  int32_t id = 0;  // 0 for a separator
  const char* tip = nullptr;
  bool dropDown = false;
};
std::span<const ToolbarEntry> ToolbarEntries();

struct AcceleratorEntry {
  const char* key;  // in QKeySequence's portable form
  int32_t id;
};
// Table 138 in order; a later entry for a key already taken never fires.
std::span<const AcceleratorEntry> AcceleratorEntries();
