#pragma once
// Finding elements of the store by offset or by the text of their
// descriptions, without any widget: the Find dialog runs these and shows the
// results. A text search examines the store in slices so that the dialog can
// run one slice per timer tick, stay responsive and be stopped between them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "analyser/model/element_store.h"

struct TextMatchOptions {
  bool matchCase = false;
  bool skipBlanks = true;
};

// The search text as MatchLine wants it: lower-cased unless the case must
// match, without blanks when they are skipped.
std::string PreparePattern(std::string_view text, const TextMatchOptions& options);

// Whether a description line (its runs each followed by one blank, prepared
// like the pattern) contains the prepared pattern. A "+" inside the pattern
// separates alternatives ("I+P" finds i or p); a "+" at its first or last
// position is an ordinary character ("+I" finds "+i").
bool MatchLine(const CTextLine& line, std::string_view pattern, const TextMatchOptions& options);

// The first element at or after `offset` in the file, visible or not: the
// first whose position is at least offset and that stands for bytes of the
// file (no PAT, PMT or kind 0). -1 when there is none.
int64_t FindElementAtOffset(const CElementStore& store, int64_t offset);

// A text search over the store: forward or up from a start element, line by
// line, or an "excerption" that shows the elements whose description matches
// and hides the others. Between two searches it remembers where the last
// match was, so that the next forward search goes on after that line.
class ElementTextSearch {
 public:
  enum class Direction { kForward, kUp };
  struct Options {
    TextMatchOptions match;
    bool searchHidden = false;  // hidden elements are examined too (and shown on a match)
    Direction direction = Direction::kForward;
  };
  enum class Outcome {
    kRunning,   // the slice ended before the search did
    kFound,     // FoundIndex/FoundLine name the match
    kComplete,  // the end (or the start, searching up) of the store was reached
  };

  // Elements one slice examines at most.
  static constexpr int64_t kSliceElements = 2000;

  // Where the next text search starts: the list's first element. A start
  // that differs from the last match starts that element from its first
  // line (its last line, searching up).
  void SetStartIndex(int64_t index) { startIndex_ = index; }

  void StartText(std::string_view text, const Options& options);
  void StartExcerption(std::string_view text, const Options& options);
  // Examines at most `elements` elements. An excerption only ends, with
  // kComplete, after it has set the visibility of every element.
  Outcome RunSlice(CElementStore& store, int64_t elements = kSliceElements);
  // A number or offset search went elsewhere: the next text search starts
  // its element from the first line.
  void ResetLineCursor() { lineCursor_ = kBeforeFirstLine; }
  // Ends a running search where it is.
  void Stop() { running_ = false; }

  bool IsRunning() const { return running_; }
  bool IsExcerption() const { return excerption_; }
  // The element the running search examines next.
  int64_t CurrentIndex() const { return current_; }
  // How far the running search has gone through the elements it has to
  // examine (from its start to the end of a store of `count` elements, or
  // up to the first one), 0 to 1000.
  int ProgressPerMille(int64_t count) const;
  int64_t FoundIndex() const { return foundIndex_; }
  int FoundLine() const { return foundLine_; }

 private:
  // Line cursor values before the first and after the last line.
  static constexpr int kBeforeFirstLine = -1;
  static constexpr int kAfterLastLine = 10000;

  Outcome ForwardSlice(CElementStore& store, int64_t elements);
  Outcome UpSlice(CElementStore& store, int64_t elements);
  Outcome ExcerptionSlice(CElementStore& store, int64_t elements);
  // The opened description of the current element, or nothing when the
  // search passes a hidden element by.
  std::optional<CTextBlock> Examine(const CElementStore& store) const;
  Outcome Found(CElementStore& store, int line);

  Options options_;
  std::string pattern_;
  bool excerption_ = false;
  bool running_ = false;
  int64_t startIndex_ = 0;
  int64_t current_ = 0;
  int64_t origin_ = 0;  // where the running search started
  int lineCursor_ = kBeforeFirstLine;
  int64_t lastMatch_ = 0;
  int64_t foundIndex_ = 0;
  int foundLine_ = -1;
};
