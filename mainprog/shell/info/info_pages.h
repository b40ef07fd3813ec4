#pragma once
// InfoPages: the information window's four pages without their widgets —
// which tab is shown, the texts the producers wrote, and whether a producer
// should write a page now.

#include <array>
#include <string>

enum InfoPage : int { kInfoFile = 0, kInfoPicture = 1, kInfoHeaders = 2, kInfoMb = 3 };
constexpr int kInfoPageCount = 4;

class InfoPages {
 public:
  // The shown tab; an index outside 0..3 shows the File page.
  void SetCurrent(int page) { current_ = page >= 0 && page < kInfoPageCount ? page : kInfoFile; }
  int Current() const { return current_; }

  // Whether a producer should fill `page`: always with `force`, else only
  // while it is shown. The Headers page is never wanted before its tree
  // exists.
  bool WantsPage(InfoPage page, bool force) const;
  void SetHeadersReady() { headersReady_ = true; }

  // The text of File, Picture or MB (the Headers page has a tree).
  void SetText(InfoPage page, std::string text);
  const std::string& Text(InfoPage page) const;
  // Closing the file: File and MB are emptied; the Picture page keeps its
  // last text until the next file.
  void Clear();

 private:
  int current_ = kInfoFile;
  bool headersReady_ = false;
  std::array<std::string, kInfoPageCount> texts_;
};
