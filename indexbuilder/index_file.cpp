/*
 * Keeps one descriptor from Open to Close and sends bytes to it in order. The methods share one
 * recursive mutex, so WriteFileHeader can call Write while it holds the lock. An Open has to
 * succeed before a write: until then Write answers ERROR_INVALID_HANDLE. The two functions at the
 * end work out paths and supply the stored media path when it is to be relative.
 */
#include "indexbuilder/index_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "indexbuilder/mix_format.h"
#include "platform/text/utf.h"

CIndexFile::~CIndexFile() { Close(); }

HRESULT CIndexFile::Open(const std::string& path) {
  std::lock_guard guard(lock_);
  CloseLocked();
  // No O_TRUNC before the lock: a file that another writer holds keeps its
  // contents. O_NONBLOCK keeps a FIFO from blocking the open.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) return HResultFromErrno(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
  }
  // LOCK_NB makes a lock held elsewhere fail at once instead of waiting. The lock belongs to this
  // open file, so closing the descriptor is enough to give it up.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
  }
  if (ftruncate(fd, 0) != 0) {
    // Saved first, since close may change errno.
    int err = errno;
    close(fd);
    return HResultFromErrno(err);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  path_ = path;
  return S_OK;
}

void CIndexFile::Close() {
  std::lock_guard guard(lock_);
  CloseLocked();
}

void CIndexFile::CloseLocked() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  path_.clear();
}

bool CIndexFile::IsOpen() const {
  std::lock_guard guard(lock_);
  return fd_ >= 0;
}

std::string CIndexFile::GetPath() const {
  std::lock_guard guard(lock_);
  return path_;
}

void CIndexFile::SetSaveRelativePath(bool relative) {
  std::lock_guard guard(lock_);
  relative_ = relative;
}

bool CIndexFile::GetSaveRelativePath() const {
  std::lock_guard guard(lock_);
  return relative_;
}

long CIndexFile::WriteSome(int fd, const void* data, size_t size) { return ::write(fd, data, size); }

HRESULT CIndexFile::Write(const void* data, size_t size) {
  std::lock_guard guard(lock_);
  if (fd_ < 0) return HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE);
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    long n = WriteSome(fd_, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno != 0 ? HResultFromErrno(errno) : E_FAIL;
    if (n == 0) return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    // After 4 of 10 bytes are taken, the next turn offers the remaining 6.
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return S_OK;
}

HRESULT CIndexFile::WriteFileHeader(const std::string& mediaPath, const char* kindCode, uint16_t indexCount) {
  std::lock_guard guard(lock_);
  std::string stored = mediaPath;
  if (relative_) {
    stored = RelativeMediaPath(FullPathOf(path_), FullPathOf(mediaPath));
    if (stored.empty()) return E_INVALIDARG;
  }
  const std::u16string units = Utf8ToUtf16(stored);
  MpegMIX::MIX_FILE_HEADER_W header;
  // At most 255 units pass, so the last unit of the zeroed field stays as the terminator.
  if (units.size() >= header.mediaPath.size()) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  std::copy(units.begin(), units.end(), header.mediaPath.begin());
  // Four characters are read without a length check, so kindCode must point to at least four.
  for (size_t i = 0; i < header.kindCode.size(); ++i) header.kindCode[i] = static_cast<char16_t>(kindCode[i]);
  header.indexCount = indexCount;
  uint8_t bytes[MpegMIX::MIX_FILE_HEADER_W::kSize];
  MpegMIX::Store(header, bytes);
  return Write(bytes, sizeof bytes);
}

// For /a/x/i.mix and /a/m/v.mpg the folder is /a/x and the result ../m/v.mpg. Only the text is
// compared, so both paths should be normalised first, as WriteFileHeader does through FullPathOf.
std::string RelativeMediaPath(const std::string& indexPath, const std::string& mediaPath) {
  if (indexPath.empty() || mediaPath.empty()) return {};
  const std::filesystem::path folder = std::filesystem::path(indexPath).parent_path();
  return std::filesystem::path(mediaPath).lexically_relative(folder).generic_string();
}

std::string FullPathOf(const std::string& path) {
  // An embedded NUL would cut the name short at a system call.
  if (path.empty() || path.find('\0') != std::string::npos) return {};
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(path, error);
  if (error) return {};
  return full.lexically_normal().string();
}
