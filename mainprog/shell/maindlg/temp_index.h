#pragma once
// The temporary index of an opened media file: a "vlxXXXXXX" file made with
// mkstemp inside a folder of its own (mode 0700) under the temporary or the
// user's directory, so no other user can guess, swap or read it. The file
// stays (the indexer writes into it) until Remove, which takes the folder too.

#include <string>

#include "platform/com/hresult.h"

class TempIndexFile {
 public:
  TempIndexFile() = default;
  ~TempIndexFile() { Remove(); }
  TempIndexFile(const TempIndexFile&) = delete;
  TempIndexFile& operator=(const TempIndexFile&) = delete;

  // Makes a new file under `directory` (the system's temporary directory
  // when empty), removing any earlier one. A failure leaves nothing behind.
  HRESULT Create(const std::string& directory);
  void Remove();

  const std::string& Path() const { return path_; }
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
  std::string path_;
};
