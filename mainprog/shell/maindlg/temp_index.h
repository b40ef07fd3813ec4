#pragma once
// The temporary index of an opened media file: a "vlxXXXXXX" file made with
// mkstemp inside a folder of its own (mode 0700) under the temporary or the
// user's directory, so no other user can guess, swap or read it. The file
// stays (the indexer writes into it) until Remove, which takes the folder too.
// While a folder is in use its "lock" file is locked, so a folder left by a
// process that was killed is known by a lock anyone can take.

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
  int lock_ = -1;  // held open and locked while the folder is in use
};

// Copies the index `from` into a new file `to`, made with the user's usual
// permissions (0666 less the umask) and not the temporary file's private
// ones. A copy that fails leaves no file behind.
bool CopyIndexFile(const std::string& from, const std::string& to);

// Removes the folders of temporary indexes under `directory` (the system's
// temporary directory when empty) that no running program uses any more:
// their lock can be taken, or, made before folders had one, they have not
// changed for an hour. The number removed.
int RemoveStaleTempIndexFolders(const std::string& directory);
