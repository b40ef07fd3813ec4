#pragma once
// Writes the Save command's file a slice of elements at a time, so that the
// window keeps painting and shows how far the file has got while millions
// of element descriptions go out. The file holds exactly StreamSaveText's
// bytes; it is written as it is made, never held whole in memory.
//
// The elements are those in the store when the writing starts; nothing may
// add elements until it ends (the main window holds its parse meanwhile).

#include <cstdint>
#include <cstdio>
#include <string>

#include "analyser/model/element_store.h"
#include "analyser/shell/save_text.h"

class SaveTextWriter {
 public:
  enum class Step {
    kMore,    // elements remain to be written
    kDone,    // the file is whole and closed
    kFailed,  // a write or the close failed; the file is closed
  };

  // Elements one slice describes at most.
  static constexpr int64_t kSliceElements = 2000;

  SaveTextWriter() = default;
  SaveTextWriter(const SaveTextWriter&) = delete;
  SaveTextWriter& operator=(const SaveTextWriter&) = delete;
  // An unfinished file is abandoned.
  ~SaveTextWriter();

  // Creates or truncates the file and writes the sections before the
  // elements (the report is made now). False when the file cannot be made
  // or written: nothing is written then. The store must outlive the writing.
  bool Start(const std::string& path, const SaveSections& sections, const SaveContents& contents,
             const CElementStore& store);
  // Writes the visible ones of the next `elements` elements; the last slice
  // closes the file.
  Step WriteSlice(int64_t elements = kSliceElements);
  // Ends an unfinished file and removes it: a half-written file is no save.
  void Abandon();

  bool IsWriting() const { return file_ != nullptr; }
  // How far the elements are written, 0 to 1000.
  int ProgressPerMille() const;

 private:
  Step Close(bool written);

  std::FILE* file_ = nullptr;
  std::string path_;
  const CElementStore* store_ = nullptr;
  int64_t next_ = 0;
  int64_t end_ = 0;
};
