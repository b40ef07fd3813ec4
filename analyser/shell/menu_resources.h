#pragma once
// The analyser's menus: command ids and texts, as a dialog resource would
// hold them. Id 0 is a separator.

#include <cstdint>
#include <span>

struct MenuItemResource {
  int id;
  const char* text;
};

// Menu 160: the popup of a right click on an element header.
constexpr int kElementMenu = 160;

enum ElementMenuCommand : int {
  kCmdShowTypeOnly = 32787,
  kCmdShowType = 32784,
  kCmdHideType = 32776,
  kCmdShowAll = 32786,
  kCmdOpenType = 32783,
  kCmdCloseType = 32782,
  kCmdViewHex = 32785,
  kCmdTextViewer = 32780,
};

// Items of popup `position` of menu `menuId`; empty when there is none.
std::span<const MenuItemResource> FindMenuResource(int menuId, int position);
