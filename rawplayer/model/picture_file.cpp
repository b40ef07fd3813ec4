/*
 * Opens a raw picture file and reads its frames into planar memory with U before V. Open() settles
 * the geometry from the header or the caller, checks it, and derives the frame size and the number
 * of whole frames. ReadFrame() turns a frame index into a file offset, fetches the bytes through
 * ReadStored() and rearranges them where the stored order differs. The object owns the descriptor,
 * and fd_ ≥ 0 is what marks it as open.
 */
#include "rawplayer/model/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "rawplayer/model/qorv_header.h"

namespace {

// Lets unique_ptr close the header stream on every early return from Open().
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Each four bytes U Y V Y hold two pixels, which share one U and one V. The chroma planes get half
// the width but the full height: at 4 × 2, luma takes bytes 0–7, U 8–11 and V 12–15.
void UnpackUyvy(const uint8_t* packed, int width, int height, uint8_t* picture) {
  const int64_t lumaBytes = int64_t{width} * height;
  uint8_t* y = picture;
  uint8_t* u = picture + lumaBytes;
  uint8_t* v = u + lumaBytes / 2;
  const int pairs = width / 2;
  for (int r = 0; r < height; ++r) {
    const uint8_t* s = packed + int64_t{r} * width * 2;
    uint8_t* yRow = y + int64_t{r} * width;
    uint8_t* uRow = u + int64_t{r} * pairs;
    uint8_t* vRow = v + int64_t{r} * pairs;
    for (int j = 0; j < pairs; ++j, s += 4) {
      uRow[j] = s[0];
      yRow[2 * j] = s[1];
      vRow[j] = s[2];
      yRow[2 * j + 1] = s[3];
    }
  }
}

}  // namespace

std::string CantOpenFileMessage(const std::string& path) { return "Cant open file  \"" + path + "\""; }

std::string TrailingBytesWarning(const PictureFile& file) {
  if (!file.IsOpen() || file.TrailingBytes() == 0) return {};
  return "The last " + std::to_string(file.TrailingBytes()) + " bytes make no whole picture of " +
         std::to_string(file.FrameSize()) + " bytes and are not shown (\"" + file.Path() + "\")";
}

PictureFile::~PictureFile() { Close(); }

// Can be called again at any time, as fd_ is −1 after the first call. Open() and the destructor
// both rely on it.
void PictureFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path_.clear();
  geometry_ = PictureGeometry{kNoPicture, 0, 0, 0};
  layout_ = PlaneLayout{};
  headerBytes_ = frameSize_ = trailingBytes_ = 0;
  lastFrame_ = 0;
  packed_.clear();
  packed_.shrink_to_fit();
}

// Closes the old file first and sets the members only after every check has passed, so a failure
// at any point leaves the object closed. `message` must not be null.
bool PictureFile::Open(const std::string& path, const RawGeometryProvider& rawGeometry, std::string* message) {
  Close();
  message->clear();
  std::unique_ptr<std::FILE, FileCloser> header(std::fopen(path.c_str(), "rb"));
  if (!header) {
    *message = CantOpenFileMessage(path);
    return false;
  }
  PictureGeometry geometry;
  int64_t headerBytes = 0;
  uint8_t magic[4] = {};
  // A file shorter than four bytes, or with another start, counts as headerless. ReadQorvHeader()
  // receives the stream with these four bytes already read.
  if (std::fread(magic, 1, 4, header.get()) == 4 && IsQorvMagic(magic)) {
    QorvHeaderResult parsed = ReadQorvHeader(header.get());
    if (!parsed.header) {
      if (!parsed.error.empty()) *message = parsed.error + " in \"" + path + "\"";
      return false;
    }
    geometry = parsed.header->geometry;
    headerBytes = parsed.header->frameOffset;
  } else {
    // Without a provider the default geometry goes on to the same check as any other.
    geometry = rawGeometry ? rawGeometry() : PictureGeometry{};
  }
  header.reset();

  if (auto problem = GeometryProblem(geometry)) {
    *message = *problem + " (\"" + path + "\")";
    return false;
  }
  PlaneLayout layout;
  if (!layout.Set(geometry.format, geometry.width, geometry.height)) {
    *message = "Picture size " + std::to_string(geometry.width) + "x" + std::to_string(geometry.height) +
               " is too large (\"" + path + "\")";
    return false;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st{};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    if (fd >= 0) ::close(fd);
    *message = CantOpenFileMessage(path);
    return false;
  }
  const int64_t frameSize = FrameBytes(geometry.format, geometry.width, geometry.height);
  // A file shorter than its header counts as 0 data bytes and is then refused for holding no whole
  // picture.
  const int64_t dataBytes = std::max<int64_t>(static_cast<int64_t>(st.st_size) - headerBytes, 0);
  // Only whole pictures are shown: the bytes of a cut last one are counted
  // for the caller to report, never shown with made-up samples.
  const int64_t whole = dataBytes / frameSize;
  if (whole == 0) {
    ::close(fd);
    *message = "No whole picture of " + std::to_string(frameSize) + " bytes (\"" + path + "\")";
    return false;
  }
  const int64_t last = whole - 1;
  // The index is kept in an int, so a larger one is refused before the cast below.
  if (last > INT32_MAX) {
    ::close(fd);
    *message = "File too large (\"" + path + "\")";
    return false;
  }
  // With frames of 1000 bytes and 2500 bytes of data, two are whole, the last index is 1 and 500
  // bytes trail.
  trailingBytes_ = dataBytes - whole * frameSize;
  fd_ = fd;
  path_ = path;
  geometry_ = geometry;
  layout_ = layout;
  headerBytes_ = headerBytes;
  frameSize_ = frameSize;
  lastFrame_ = static_cast<int>(last);
  return true;
}

// Returns how many bytes really came from the file. pread may deliver fewer than asked, so it is
// repeated from where it stopped; an interrupted call is retried, and end of file or another error
// ends the loop.
int64_t PictureFile::ReadStored(int64_t offset, uint8_t* to) const {
  int64_t done = 0;
  while (done < frameSize_) {
    const ssize_t got = ::pread(fd_, to + done, static_cast<size_t>(frameSize_ - done), offset + done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += got;
  }
  // Whatever the file does not hold reads as black-level zeros, never as old bytes.
  std::memset(to + done, 0, static_cast<size_t>(frameSize_ - done));
  return done;
}

// Every UYVY read goes through the shared packed_ buffer although the method is const, so two
// threads must not read such frames through one object at once.
bool PictureFile::ReadFrame(int64_t n, uint8_t* picture) const {
  if (fd_ < 0 || n < 0) return false;
  const int64_t offset = headerBytes_ + n * frameSize_;
  const int w = geometry_.width, h = geometry_.height;
  int64_t got = 0;
  switch (geometry_.format) {
    case kFormatIyuv:
    case kFormatYv16:
      got = ReadStored(offset, picture);
      break;
    case kFormatYv12: {
      got = ReadStored(offset, picture);
      // The file holds V before U; memory pictures hold U first.
      const int64_t luma = int64_t{w} * h, quarter = luma / 4;
      // For 8 × 4 pixels luma is 32 bytes and each chroma plane 8, so bytes 32–39 trade places
      // with 40–47.
      std::swap_ranges(picture + luma, picture + luma + quarter, picture + luma + quarter);
      break;
    }
    case kFormatUyvy:
      // Close() empties the buffer, so it is allocated on the first UYVY frame and keeps its size
      // for the rest of the file.
      packed_.resize(static_cast<size_t>(frameSize_));
      got = ReadStored(offset, packed_.data());
      UnpackUyvy(packed_.data(), w, h, picture);
      break;
    default:
      return false;
  }
  // A frame cut short still counts as read, with zeros for the lacking bytes. One wholly past the
  // end gives false.
  return got > 0;
}
