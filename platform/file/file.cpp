/*
 * Wraps one POSIX descriptor, turning errno values into HRESULTs. Open lets only regular files
 * through, and -1 marks a closed object. Reads and writes name their own offset and leave the
 * descriptor's position alone, so they need no seek and can come in whatever order.
 */
#include "platform/file/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

// The source is left at -1, so only one object closes the descriptor.
File::File(File&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}

File& File::operator=(File&& o) noexcept {
  // Without this test, assigning an object to itself would close its own file.
  if (this != &o) {
    Close();
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

HRESULT File::Open(const std::string& path, Mode mode) {
  // The earlier file is closed even if the new open then fails.
  Close();
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    case Mode::CreateTruncate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  // A FIFO or device must not block the open nor stand in for a file.
  int fd = open(path.c_str(), flags | O_NONBLOCK, 0644);
  if (fd < 0) return HResultFromErrno(errno);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    // Saved first because close may overwrite errno.
    int err = errno;
    close(fd);
    return HResultFromErrno(err);
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
  }
  // Non-blocking mode was needed only for the open itself, so it is removed before use.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  return S_OK;
}

void File::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

HRESULT File::Size(int64_t* size) const {
  if (!size) return E_POINTER;
  struct stat st;
  if (fd_ < 0) return HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE);
  if (fstat(fd_, &st) != 0) return HResultFromErrno(errno);
  *size = st.st_size;
  return S_OK;
}

HRESULT File::ReadAt(int64_t offset, void* data, size_t size, size_t* read) const {
  if (read) *read = 0;
  if (fd_ < 0) return HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE);
  if (offset < 0) return E_INVALIDARG;
  size_t done = 0;
  while (done < size) {
    // One call may return less than asked, so the loop continues from what is done: after 3000 of
    // 4096 bytes, it asks for 1096 at offset + 3000.
    ssize_t n = pread(fd_, static_cast<char*>(data) + done, size - done, offset + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return HResultFromErrno(errno);
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  if (read) *read = done;
  return S_OK;
}

HRESULT File::WriteAt(int64_t offset, const void* data, size_t size) {
  if (fd_ < 0) return HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE);
  if (offset < 0) return E_INVALIDARG;
  size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(fd_, static_cast<const char*>(data) + done, size - done, offset + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return HResultFromErrno(errno);
    // No progress and no error would repeat forever, so it is reported as a full disk.
    if (n == 0) return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    done += static_cast<size_t>(n);
  }
  return S_OK;
}

HRESULT File::Flush() {
  if (fd_ < 0) return HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE);
  return fsync(fd_) == 0 ? S_OK : HResultFromErrno(errno);
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a regular file counts as one.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
