/*
 * Holds the entries of the element popup as a constant table and finds them by menu id and popup
 * position; the span points at static data, so it stays valid for the whole run.
 */
#include "analyser/shell/menu_resources.h"

namespace {

const MenuItemResource kElementMenuItems[] = {
    {kCmdShowTypeOnly, "Show elements of this type only"},
    {kCmdShowType, "Show all elements of this type"},
    {kCmdHideType, "Hide all elements of this type"},
    {0, ""},
    {kCmdShowAll, "Show all elements"},
    {0, ""},
    {kCmdOpenType, "Open all elements of this type"},
    {kCmdCloseType, "Close all elements of this type"},
    {0, ""},
    {kCmdViewHex, "View in HEX mode"},
    {kCmdTextViewer, "Present information in text viewer"},
};

}  // namespace

std::span<const MenuItemResource> FindMenuResource(int menuId, int position) {
  if (menuId == kElementMenu && position == 0) return kElementMenuItems;
  return {};
}
