#include "mainprog/backend/render/render_surface.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "mainprog/backend/render/video_sample.h"

namespace {

// The one being written and the published one; a third while the window
// still holds an older picture.
constexpr size_t kCreatedBuffers = 2, kMostBuffers = 3;

// What a buffer that cannot be had is called: the first is the back
// buffer, the second the one the picture is rendered into. A display
// remade for a new picture size names neither.
const char* CreationText(RenderSurface::Creation creation, size_t buffer) {
  if (creation != RenderSurface::Creation::kWindow) return "E_OUTOFMEMORY\nin CreateWindowedDisplay() function";
  return buffer == 0 ? "E_OUTOFMEMORY\nin CreateWindowedDisplay() function (CreateSurface(BackBuffer))"
                     : "E_OUTOFMEMORY\nin CreateWindowedDisplay() function (CreateSurface(RenderBuffer)";
}

}  // namespace

PictureBits AllocatePictureBits(size_t bytes) {
  // Rows from a cache-line start: the converters' 32-byte stores then never
  // straddle two lines (some 4 % of a 1080p conversion).
  constexpr size_t kLine = 64;
  if (bytes > SIZE_MAX - (kLine - 1)) return PictureBits();
  // Zeroed pages a large picture has not drawn on yet cost nothing.
  void* block = std::calloc(bytes + kLine - 1, 1);
  if (!block) return PictureBits();
  const uintptr_t first = (reinterpret_cast<uintptr_t>(block) + kLine - 1) & ~uintptr_t{kLine - 1};
  return PictureBits(reinterpret_cast<uint8_t*>(first), FreePictureBits{block});
}

std::shared_ptr<RgbPicture> RenderSurface::NewBuffer() const {
  const ptrdiff_t pitch = ptrdiff_t(width_) * 4;
  PictureBits bits = memory_(size_t(pitch) * size_t(height_));
  if (!bits) return nullptr;
  auto picture = std::make_shared<RgbPicture>();
  picture->width = width_;
  picture->height = height_;
  picture->pitch = pitch;
  picture->bits = std::move(bits);
  return picture;
}

HRESULT RenderSurface::Create(int width, int height, Creation creation) {
  Destroy();
  if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide) return E_INVALIDARG;
  width_ = width;
  height_ = height;
  std::vector<std::shared_ptr<RgbPicture>> pool;
  pool.reserve(kMostBuffers);
  for (size_t i = 0; i < kCreatedBuffers; ++i) {
    auto buffer = NewBuffer();
    if (!buffer) {
      width_ = height_ = 0;
      if (notifier_) notifier_->Message(CreationText(creation, i), "error", MessageIcon::kError);
      return E_FAIL;
    }
    pool.push_back(std::move(buffer));
  }
  std::lock_guard lock(publishLock_);
  pool_ = std::move(pool);
  return S_OK;
}

void RenderSurface::Destroy() {
  back_.reset();
  std::lock_guard lock(publishLock_);
  pool_.clear();
  published_.reset();
  undrawn_ = nullptr;
  width_ = height_ = 0;
}

bool RenderSurface::IsCreated() const {
  std::lock_guard lock(publishLock_);
  return !pool_.empty();
}

HRESULT RenderSurface::TakeBackBuffer() {
  std::lock_guard lock(publishLock_);
  if (pool_.empty()) return E_POINTER;
  for (auto& buffer : pool_)
    if (buffer != published_ && buffer.use_count() == 1) {
      back_ = buffer;
      return S_OK;
    }
  // Every buffer is in use: a third one, or else the oldest held one
  // stays with its holder and a fresh one takes its place.
  std::shared_ptr<RgbPicture> fresh = NewBuffer();
  if (!fresh) return E_OUTOFMEMORY;
  if (pool_.size() < kMostBuffers) {
    pool_.push_back(fresh);
  } else {
    for (auto& buffer : pool_)
      if (buffer != published_) {
        buffer = fresh;
        break;
      }
  }
  back_ = std::move(fresh);
  return S_OK;
}

HRESULT RenderSurface::LockRenderSurface(uint8_t** bits, ptrdiff_t* pitch, int* width, int* height) {
  if (!bits || !pitch) return E_POINTER;
  if (!back_) {
    const HRESULT hr = TakeBackBuffer();
    if (FAILED(hr)) return hr;
  }
  *bits = back_->bits.get();
  *pitch = back_->pitch;
  if (width) *width = back_->width;
  if (height) *height = back_->height;
  return S_OK;
}

HRESULT RenderSurface::Present() {
  if (!back_) {
    // Nothing drawn since the last publish: publish it again.
    std::lock_guard lock(publishLock_);
    return pool_.empty() ? E_POINTER : S_OK;
  }
  std::shared_ptr<RgbPicture> drawn = std::move(back_);
  Drawing replaced;  // freed outside the lock
  std::lock_guard lock(publishLock_);
  published_ = std::move(drawn);
  replaced = std::exchange(undrawn_, nullptr);
  return S_OK;
}

HRESULT RenderSurface::PresentUndrawn(Drawing draw) {
  if (!back_ || !draw) return E_POINTER;
  std::shared_ptr<RgbPicture> undrawn = std::move(back_);
  Drawing replaced;  // freed outside the lock
  std::lock_guard lock(publishLock_);
  published_ = std::move(undrawn);
  replaced = std::exchange(undrawn_, std::move(draw));
  return S_OK;
}

std::shared_ptr<const RgbPicture> RenderSurface::Published() const {
  std::lock_guard drawing(drawLock_);
  std::shared_ptr<RgbPicture> picture;
  Drawing draw;
  {
    std::lock_guard lock(publishLock_);
    picture = published_;
    draw = std::exchange(undrawn_, nullptr);
  }
  // Held here, the buffer is no back buffer while it is drawn; a newer
  // publish meanwhile leaves it to this caller.
  if (draw) draw(*picture);
  return picture;
}
