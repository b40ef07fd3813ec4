/*
 * Writes a save file in steps: the leading sections at the start, then a bounded number of
 * elements per call, and the close after the last. An open file handle is the sign that writing is
 * in progress, so each way of ending clears it.
 */
#include "analyser/shell/save_writer.h"

#include <algorithm>
#include <mutex>

#include "analyser/model/analysis_session.h"

SaveTextWriter::~SaveTextWriter() { Abandon(); }

bool SaveTextWriter::Start(const std::string& path, const SaveSections& sections, const SaveContents& contents,
                           const CElementStore& store) {
  Abandon();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  path_ = path;
  store_ = &store;
  next_ = 0;
  end_ = sections.visiblePackets ? store.Count() : 0;
  const std::string leading = LeadingSaveText(sections, contents);
  if (std::fwrite(leading.data(), 1, leading.size(), file_) != leading.size()) {
    Abandon();
    return false;
  }
  return true;
}

SaveTextWriter::Step SaveTextWriter::WriteSlice(int64_t elements) {
  if (!file_) return Step::kFailed;
  // At least one element is taken, so a zero or negative request still moves on. With next_ 4000,
  // end_ 4500 and 2000 elements asked for, stop is 4500.
  const int64_t stop = std::min(end_, next_ + std::max<int64_t>(elements, 1));
  std::string text;
  {
    // One lock for the slice, not one per element.
    std::lock_guard lock(store_->Lock());
    for (; next_ < stop; ++next_) AppendElementText(*store_, next_, text);
  }
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) return Close(false);
  return next_ < end_ ? Step::kMore : Close(true);
}

SaveTextWriter::Step SaveTextWriter::Close(bool written) {
  // fclose writes out what is still buffered, so a full disk may show only here and its result
  // counts as well.
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return written && closed ? Step::kDone : Step::kFailed;
}

void SaveTextWriter::Abandon() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  std::remove(path_.c_str());
}

int SaveTextWriter::ProgressPerMille() const {
  // Avoids a division by zero when no elements are to be written.
  if (end_ == 0) return file_ ? 0 : 1000;
  return ::ProgressPerMille(next_, end_);
}
