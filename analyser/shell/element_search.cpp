/*
 * Finds elements by file offset or by searching the text of their opened descriptions. A text
 * search begins with a start call, which prepares the pattern and sets the position; repeated
 * slice calls then advance that position, so the state between slices lives in the object rather
 * than on the stack. Each slice fetches descriptions through one shared visibility check and
 * compares them line by line. A match is recorded as the new start, which lets the following
 * search resume beside it.
 */
#include "analyser/shell/element_search.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "analyser/model/analysis_session.h"

namespace {

// Descriptions are ASCII apart from a few symbols without case, so ASCII
// case folding is all a case-blind search needs.
void FoldCase(std::string& text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

void RemoveBlanks(std::string& text) { text.erase(std::remove(text.begin(), text.end(), ' '), text.end()); }

void Prepare(std::string& text, const TextMatchOptions& options) {
  if (!options.matchCase) FoldCase(text);
  if (options.skipBlanks) RemoveBlanks(text);
}

}  // namespace

// Pattern and line text go through the same preparation, so both need the same options. With the
// defaults, "I + P" becomes "i+p".
std::string PreparePattern(std::string_view text, const TextMatchOptions& options) {
  std::string pattern(text);
  Prepare(pattern, options);
  return pattern;
}

bool MatchLine(const CTextLine& line, std::string_view pattern, const TextMatchOptions& options) {
  std::string text;
  for (const CTextRun& run : line.Runs()) {
    // The blank after each run separates words when blanks count. When they are skipped, runs "AB"
    // and "CD" join into "abcd", so a pattern can match across runs.
    text += run.Text();
    text += ' ';
  }
  Prepare(text, options);
  // Alternatives: each part before an inner "+" is tried in turn.
  for (size_t plus = pattern.find('+'); plus != std::string_view::npos && plus > 0 && plus + 1 < pattern.size();
       plus = pattern.find('+')) {
    // For "i+p", "i" is tried here and "p" by the final find. For "a++b", "a" is tried, then the
    // rest "+b" starts with a plus, ends the loop and is matched literally. An empty pattern is
    // found in every line.
    const std::string_view part = pattern.substr(0, plus);
    pattern.remove_prefix(plus + 1);
    if (text.find(part) != std::string::npos) return true;
  }
  return text.find(pattern) != std::string::npos;
}

int64_t FindElementAtOffset(const CElementStore& store, int64_t offset) {
  // One lock for the whole scan (the per-element calls re-enter it).
  std::lock_guard lock(store.Lock());
  const int64_t count = store.Count();
  // The scan is linear, so it doesn't rely on positions being sorted.
  for (int64_t i = 0; i < count; ++i) {
    bool found = false;
    store.Peek(i, [&](const CSyntaxElement& element) {
      const int32_t kind = element.Kind();
      found = element.Position() >= offset && kind != kKindNone && kind != kKindTSTablePAT && kind != kKindTSTablePMT;
    });
    if (found) return i;
  }
  return -1;
}

void ElementTextSearch::StartText(std::string_view text, const Options& options) {
  options_ = options;
  pattern_ = PreparePattern(text, options.match);
  excerption_ = false;
  // The list has moved since the last match (or there was none there): the
  // start element is searched whole.
  if (lastMatch_ != startIndex_)
    lineCursor_ = options.direction == Direction::kUp ? kAfterLastLine : kBeforeFirstLine;
  current_ = origin_ = startIndex_;
  running_ = true;
}

void ElementTextSearch::StartExcerption(std::string_view text, const Options& options) {
  options_ = options;
  pattern_ = PreparePattern(text, options.match);
  excerption_ = true;
  lineCursor_ = kBeforeFirstLine;
  current_ = origin_ = 0;
  running_ = true;
}

int ElementTextSearch::ProgressPerMille(int64_t count) const {
  // Searching up from element 9 covers ten elements, hence the +1; at element 4 the ratio is 5 of
  // 10. Going forward, the total grows with the store, so progress can drop during a parse.
  if (!excerption_ && options_.direction == Direction::kUp)
    return ::ProgressPerMille(origin_ - current_, origin_ + 1);
  return ::ProgressPerMille(current_ - origin_, count - origin_);
}

ElementTextSearch::Outcome ElementTextSearch::RunSlice(CElementStore& store, int64_t elements) {
  if (!running_) return Outcome::kComplete;
  if (excerption_) return ExcerptionSlice(store, elements);
  return options_.direction == Direction::kUp ? UpSlice(store, elements) : ForwardSlice(store, elements);
}

// No value means the element was passed by, which callers must keep apart from a description
// without a match.
std::optional<CTextBlock> ElementTextSearch::Examine(const CElementStore& store) const {
  if (!options_.searchHidden && !store.IsVisible(current_)) return std::nullopt;
  CTextBlock block;
  store.DescribeOpen(current_, &block);
  return block;
}

ElementTextSearch::Outcome ElementTextSearch::ForwardSlice(CElementStore& store, int64_t elements) {
  for (int64_t n = 0; n < elements; ++n) {
    // The count is read again for every element: the parse may still be
    // appending, and the search reaches what it appends.
    if (current_ >= store.Count()) {
      running_ = false;
      return Outcome::kComplete;
    }
    if (const std::optional<CTextBlock> block = Examine(store)) {
      const int lines = static_cast<int>(block->LineCount());
      // A cursor beyond this description, such as the 10000 left by an upward search, would skip
      // every line, so it restarts at the first.
      if (lineCursor_ > lines) lineCursor_ = kBeforeFirstLine;
      for (int line = lineCursor_ + 1; line < lines; ++line)
        if (MatchLine(block->Lines()[static_cast<size_t>(line)], pattern_, options_.match)) return Found(store, line);
    }
    // The cursor belongs to the element where the search started.
    lineCursor_ = kBeforeFirstLine;
    ++current_;
  }
  // Completion is noticed only on the next element: a slice of 2000 over exactly 2000 elements
  // still returns kRunning, and the next call ends the search.
  return Outcome::kRunning;
}

ElementTextSearch::Outcome ElementTextSearch::UpSlice(CElementStore& store, int64_t elements) {
  for (int64_t n = 0; n < elements; ++n) {
    if (current_ < 0) {
      running_ = false;
      return Outcome::kComplete;
    }
    if (const std::optional<CTextBlock> block = Examine(store)) {
      const int lines = static_cast<int>(block->LineCount());
      for (int line = std::min(lineCursor_ - 1, lines - 1); line >= 0; --line)
        if (MatchLine(block->Lines()[static_cast<size_t>(line)], pattern_, options_.match)) return Found(store, line);
    }
    // The next element up is searched from its last line.
    lineCursor_ = kAfterLastLine;
    --current_;
  }
  return Outcome::kRunning;
}

ElementTextSearch::Outcome ElementTextSearch::Found(CElementStore& store, int line) {
  foundLine_ = lineCursor_ = line;
  // Setting the last match and the start to the same element is what makes the next start keep the
  // line cursor.
  lastMatch_ = current_;
  if (options_.searchHidden) store.SetVisible(current_, true);
  store.OpenElement(current_);
  foundIndex_ = startIndex_ = current_;
  running_ = false;
  return Outcome::kFound;
}

ElementTextSearch::Outcome ElementTextSearch::ExcerptionSlice(CElementStore& store, int64_t elements) {
  for (int64_t n = 0; n < elements; ++n) {
    if (current_ >= store.Count()) {
      running_ = false;
      foundIndex_ = -1;
      foundLine_ = -1;
      return Outcome::kComplete;
    }
    if (const std::optional<CTextBlock> block = Examine(store)) {
      const bool matches = std::any_of(block->Lines().begin(), block->Lines().end(), [this](const CTextLine& line) {
        return MatchLine(line, pattern_, options_.match);
      });
      // Without searchHidden, elements already hidden never get here and stay hidden, so
      // successive excerptions narrow the list. Stopping midway keeps the changes made so far.
      store.SetVisible(current_, matches);
    }
    ++current_;
  }
  return Outcome::kRunning;
}
