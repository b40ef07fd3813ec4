/*
 * Plays a raw video file one picture per release, with a worker thread that reads the next picture
 * ahead of time. Open checks the size, format and file length, then starts the worker; later calls
 * work on the shared fields under mutex_, and Stop and Release also wake it. On a release the
 * worker shifts the picture it has read into latest_, posts the event and moves next_ on. Stop
 * raises generation_, by which the worker recognises and drops a picture read before the stop.
 */
#include "qualitycmp/core/raw_pair_source.h"

#include <algorithm>
#include <cstring>

#include "qualitycmp/core/picture_shift.h"

RawPairSource::RawPairSource(int sourceNumber, SourceEventSink* sink) : number_(sourceNumber), sink_(sink) {}

RawPairSource::~RawPairSource() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

bool RawPairSource::Open(const std::string& path, const RawParameters& parameters, std::string* message) {
  const int w = parameters.width, h = parameters.height;
  if (w <= 0 || h <= 0 || w > kMaxRawSide || h > kMaxRawSide || w % 2 != 0 || h % 2 != 0) {
    *message = "Picture size " + std::to_string(w) + " x " + std::to_string(h) +
               " is not usable: width and height must be even and between 2 and " + std::to_string(kMaxRawSide) +
               ".";
    return false;
  }
  int format = 0;
  if (parameters.mediaType == "YV12" || parameters.mediaType == "YV12 R") format = CVideoFrame::kYv12;
  if (parameters.mediaType == "UYVY") format = CVideoFrame::kUyvy;
  if (format == 0) {
    *message = "Unknown raw format \"" + parameters.mediaType + "\".";
    return false;
  }
  if (FAILED(file_.Open(path, File::Mode::Read))) {
    *message = "Can't open file " + path;
    return false;
  }
  int64_t size = 0;
  if (FAILED(file_.Size(&size))) size = 0;
  const int64_t frameBytes = CVideoFrame::ByteSize(format, w, h);
  if (size < frameBytes) {
    file_.Close();
    *message = "File " + path + " is shorter than one picture of " + std::to_string(w) + " x " + std::to_string(h) +
               ".";
    return false;
  }
  width_ = w;
  height_ = h;
  format_ = format;
  swapChroma_ = parameters.mediaType == "YV12 R";
  frameBytes_ = frameBytes;
  // A 352 × 288 YV12 picture takes 152064 bytes, so a file of 1000000 bytes holds 6 pictures and
  // 87616 trailing bytes, which the end event mentions.
  frames_ = size / frameBytes;
  trailing_ = size % frameBytes;
  latest_.SetType(format, w, h);
  // Started last, since the worker reads the sizes and swapChroma_ without the lock.
  worker_ = std::thread([this] { Work(); });
  return true;
}

void RawPairSource::SetDeliveryHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> hold(mutex_);
  hook_ = std::move(hook);
}

void RawPairSource::Stop(uint64_t epoch) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    epoch_ = epoch;
    ++generation_;
    next_ = 0;
    released_ = 0;
    ended_ = false;
    // Without this a later SetOffset would redraw the picture from before the stop.
    current_.clear();
  }
  wake_.notify_all();
}

void RawPairSource::Release() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    ++released_;
  }
  wake_.notify_all();
}

void RawPairSource::SetBypass(bool bypass) {
  std::lock_guard<std::mutex> hold(mutex_);
  bypass_ = bypass;
}

void RawPairSource::SetOffset(int rows, int columns) {
  std::lock_guard<std::mutex> hold(mutex_);
  offsetRows_ = rows;
  offsetColumns_ = columns;
  // The picture on show moves at once.
  if (!current_.empty()) ShiftInto(current_, rows, columns);
}

// Callers hold mutex_. Shifting starts from the picture as it was read, so a new offset replaces
// the old one instead of adding to it.
void RawPairSource::ShiftInto(const std::vector<uint8_t>& picture, int rows, int columns) {
  latest_.WithMutable([&](uint8_t* bytes, int64_t size, int w, int h, int format) {
    if (size == static_cast<int64_t>(picture.size())) ShiftPicture(format, w, h, picture.data(), bytes, rows, columns);
    return 0;
  });
}

void RawPairSource::SetOutline(const SourceOutline& outline) {
  std::lock_guard<std::mutex> hold(mutex_);
  outline_ = outline;
}

void RawPairSource::SetChannel(int channel) {
  std::lock_guard<std::mutex> hold(mutex_);
  channel_ = channel;
}

void RawPairSource::SetVisible(bool visible) {
  std::lock_guard<std::mutex> hold(mutex_);
  visible_ = visible;
}

int RawPairSource::PositionPerMille() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return frames_ > 0 ? static_cast<int>(next_ * 1000 / frames_) : 0;
}

bool RawPairSource::ReadFrame(int64_t n, std::vector<uint8_t>* into, std::string* error) const {
  into->resize(static_cast<size_t>(frameBytes_));
  size_t read = 0;
  if (FAILED(file_.ReadAt(n * frameBytes_, into->data(), into->size(), &read)) || read != into->size()) {
    *error = "Read error in picture " + std::to_string(n);
    return false;
  }
  if (swapChroma_) {
    // Y, U, V on disk; YV12 keeps V first.
    const size_t luma = static_cast<size_t>(width_) * height_, quarter = luma / 4;
    // For 4 × 2 pixels, luma is 8 bytes and a quarter 2, so bytes 8 and 9 trade places with 10 and
    // 11.
    std::swap_ranges(into->begin() + luma, into->begin() + luma + quarter, into->begin() + luma + quarter);
  }
  return true;
}

void RawPairSource::Work() {
  std::vector<uint8_t> ahead;
  int64_t aheadNumber = -1;
  uint64_t aheadGeneration = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  while (!quit_) {
    // Read the next frame while the session is busy with the current pair.
    if (aheadNumber != next_ || aheadGeneration != generation_) {
      const int64_t n = next_;
      const uint64_t generation = generation_;
      aheadNumber = -1;
      if (n < frames_) {
        // Stop and Release need not wait for the disk; the copies of next_ and generation_ tell
        // afterwards what the read was for.
        lock.unlock();
        std::string error;
        const bool ok = ReadFrame(n, &ahead, &error);
        lock.lock();
        if (!ok) {
          if (generation == generation_) {
            // Posted without waiting for a release. Setting next_ to frames_ keeps the failed read
            // from being repeated until Stop, and ended_ swallows further releases.
            sink_->Post({SourceEvent::Kind::kError, number_, epoch_, n, error});
            ended_ = true;
            next_ = frames_;
          }
          continue;
        }
        aheadNumber = n;
        aheadGeneration = generation;
        continue;
      }
    }
    if (released_ == 0 || quit_) {
      wake_.wait(lock, [&] {
        return quit_ || released_ > 0 || aheadGeneration != generation_ || (aheadNumber != next_ && next_ < frames_);
      });
      continue;
    }
    --released_;
    // The release is used up without moving next_, so bypass skips no picture.
    if (bypass_ || ended_) continue;
    // The end takes a release of its own: with 6 pictures the seventh release posts kEnd, with
    // picture number 6.
    if (next_ >= frames_) {
      ended_ = true;
      std::string note;
      if (trailing_ > 0)
        note = "the last " + std::to_string(trailing_) + " bytes are not a whole picture";
      sink_->Post({SourceEvent::Kind::kEnd, number_, epoch_, next_, note});
      continue;
    }
    if (aheadNumber != next_ || aheadGeneration != generation_) {
      ++released_;  // not read yet: keep the release for after the read
      continue;
    }
    auto hook = hook_;
    lock.unlock();
    // Runs unlocked, so the hook may take its time or call the source; the copy stays valid if
    // SetDeliveryHook replaces it meanwhile.
    if (hook) hook();
    lock.lock();
    if (aheadGeneration != generation_) continue;  // stopped meanwhile: drop it
    // Straight from the read buffer into the delivered picture; the read
    // buffer is kept as it was read, for a later change of the offset,
    // and the previous one takes the next read.
    ShiftInto(ahead, offsetRows_, offsetColumns_);
    std::swap(ahead, current_);
    aheadNumber = -1;
    // Posted under mutex_, so Stop cannot slip in between the generation check and the event. Post
    // must not call back into this source, or the worker deadlocks.
    sink_->Post({SourceEvent::Kind::kPicture, number_, epoch_, next_, {}});
    ++next_;
  }
}
