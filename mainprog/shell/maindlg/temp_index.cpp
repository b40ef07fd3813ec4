#include "mainprog/shell/maindlg/temp_index.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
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

constexpr const char* kFolderPrefix = "pelisk-";
constexpr const char* kLockName = "/lock";
// A folder without a lock was made before folders had one, or is being made
// right now: only one left alone this long is taken for stale.
constexpr time_t kUnlockedFolderAge = 3600;

// The folder's lock file opened and locked; -1 when it cannot be.
int TakeLock(const std::string& folder, bool wait) {
  const int fd = open((folder + kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool IsStale(const std::string& folder) {
  struct stat lock{};
  if (lstat((folder + kLockName).c_str(), &lock) == 0) {
    if (!S_ISREG(lock.st_mode)) return false;
    const int fd = TakeLock(folder, false);
    if (fd < 0) return false;
    close(fd);  // the folder goes with it
    return true;
  }
  struct stat self{};
  return lstat(folder.c_str(), &self) == 0 && time(nullptr) - self.st_mtime > kUnlockedFolderAge;
}

}  // namespace

HRESULT TempIndexFile::Create(const std::string& directory) {
  Remove();
  const std::string base = directory.empty() ? TemporaryDirectory() : directory;
  // mkdtemp makes the folder with mode 0700.
  std::string folderTemplate = base + "/" + kFolderPrefix + "XXXXXX";
  std::vector<char> folder(folderTemplate.begin(), folderTemplate.end());
  folder.push_back('\0');
  if (!mkdtemp(folder.data())) return LastError();
  const std::string folderPath = folder.data();
  lock_ = TakeLock(folderPath, true);
  if (lock_ < 0) {
    const HRESULT hr = LastError();
    std::error_code error;
    std::filesystem::remove_all(folderPath, error);
    return hr;
  }
  std::string fileTemplate = folderPath + "/vlxXXXXXX";
  std::vector<char> file(fileTemplate.begin(), fileTemplate.end());
  file.push_back('\0');
  const int fd = mkstemp(file.data());
  if (fd < 0) {
    const HRESULT hr = LastError();
    std::error_code error;
    std::filesystem::remove_all(folderPath, error);
    close(lock_);
    lock_ = -1;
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
  // Unlocked only once the folder is gone: no other program may take it
  // for stale while it still holds the file.
  if (lock_ >= 0) close(lock_);
  lock_ = -1;
  path_.clear();
  folder_.clear();
}

bool CopyIndexFile(const std::string& from, const std::string& to) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    close(in);
    return false;
  }
  std::vector<char> buffer(1 << 16);
  bool copied = true;
  for (;;) {
    const ssize_t got = read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      copied = got == 0;
      break;
    }
    for (ssize_t done = 0; copied && done < got;) {
      const ssize_t put = write(out, buffer.data() + done, size_t(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) copied = false;
      else done += put;
    }
    if (!copied) break;
  }
  close(in);
  if (close(out) != 0) copied = false;
  if (!copied) unlink(to.c_str());
  return copied;
}

int RemoveStaleTempIndexFolders(const std::string& directory) {
  const std::string base = directory.empty() ? TemporaryDirectory() : directory;
  std::error_code error;
  std::vector<std::string> stale;
  for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kFolderPrefix, 0) != 0 || name.size() != std::string(kFolderPrefix).size() + 6) continue;
    // Only this user's own folders, never a link to elsewhere.
    struct stat info{};
    if (lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) continue;
    if (IsStale(entry.path().string())) stale.push_back(entry.path().string());
  }
  int removed = 0;
  for (const std::string& folder : stale) {
    std::error_code ignored;
    if (std::filesystem::remove_all(folder, ignored) > 0 && !ignored) ++removed;
  }
  return removed;
}
