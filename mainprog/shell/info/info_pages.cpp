/*
 * Decides which page a producer should fill and keeps the page texts, checking a page number
 * passed in before it is used as an index.
 */
#include "mainprog/shell/info/info_pages.h"

bool InfoPages::WantsPage(InfoPage page, bool force) const {
  if (page < 0 || page >= kInfoPageCount) return false;
  if (page == kInfoHeaders && !headersReady_) return false;
  return force || page == current_;
}

void InfoPages::SetText(InfoPage page, std::string text) {
  if (page < 0 || page >= kInfoPageCount || page == kInfoHeaders) return;
  texts_[page] = std::move(text);
}

const std::string& InfoPages::Text(InfoPage page) const {
  // Static, because Text returns a reference that must outlive the call.
  static const std::string kNone;
  return page >= 0 && page < kInfoPageCount ? texts_[page] : kNone;
}

void InfoPages::Clear() {
  texts_[kInfoFile].clear();
  texts_[kInfoMb].clear();
}
