#include "mainprog/shell/maindlg/temp_index.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

std::string TemporaryDirectory() {
  std::error_code error;
  const std::filesystem::path dir = std::filesystem::temp_directory_path(error);
  return error ? std::string("/tmp") : dir.string();
}

HRESULT LastError() { return HResultFromErrno(errno ? errno : EIO); }

}  // namespace

HRESULT TempIndexFile::Create(const std::string& directory) {
  Remove();
  const std::string base = directory.empty() ? TemporaryDirectory() : directory;
  // mkdtemp makes the folder with mode 0700.
  std::string folderTemplate = base + "/pelisk-XXXXXX";
  std::vector<char> folder(folderTemplate.begin(), folderTemplate.end());
  folder.push_back('\0');
  if (!mkdtemp(folder.data())) return LastError();
  const std::string folderPath = folder.data();
  std::string fileTemplate = folderPath + "/vlxXXXXXX";
  std::vector<char> file(fileTemplate.begin(), fileTemplate.end());
  file.push_back('\0');
  const int fd = mkstemp(file.data());
  if (fd < 0) {
    const HRESULT hr = LastError();
    rmdir(folderPath.c_str());
    return hr;
  }
  close(fd);
  folder_ = folderPath;
  path_ = file.data();
  return S_OK;
}

void TempIndexFile::Remove() {
  if (!path_.empty()) unlink(path_.c_str());
  if (!folder_.empty()) {
    // Whatever else the indexer left beside its file goes with the folder.
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }
  path_.clear();
  folder_.clear();
}
