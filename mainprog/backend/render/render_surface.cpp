#include "mainprog/backend/render/render_surface.h"

#include <cstring>
#include <new>

#include "mainprog/backend/render/video_sample.h"

namespace {

constexpr int kBuffers = 3;

const char* CreationText(RenderSurface::Creation creation) {
  return creation == RenderSurface::Creation::kWindow
             ? "E_OUTOFMEMORY\nin CreateWindowedDisplay() function (CreateSurface(BackBuffer))"
             : "E_OUTOFMEMORY\nin CreateWindowedDisplay() function";
}

}  // namespace

std::shared_ptr<RgbPicture> RenderSurface::NewBuffer() const {
  auto picture = std::make_shared<RgbPicture>();
  picture->width = width_;
  picture->height = height_;
  picture->pitch = ptrdiff_t(width_) * 4;
  picture->bits.reset(new (std::nothrow) uint8_t[size_t(picture->pitch) * size_t(height_)]());
  if (!picture->bits) return nullptr;
  return picture;
}

HRESULT RenderSurface::Create(int width, int height, Creation creation) {
  Destroy();
  if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide) return E_INVALIDARG;
  width_ = width;
  height_ = height;
  std::vector<std::shared_ptr<RgbPicture>> pool;
  for (int i = 0; i < kBuffers; ++i) {
    auto buffer = NewBuffer();
    if (!buffer) {
      width_ = height_ = 0;
      if (notifier_) notifier_->Message(CreationText(creation), "error", MessageIcon::kError);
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
  width_ = height_ = 0;
}

bool RenderSurface::IsCreated() const {
  std::lock_guard lock(publishLock_);
  return !pool_.empty();
}

std::shared_ptr<RgbPicture> RenderSurface::FreeBuffer() {
  std::lock_guard lock(publishLock_);
  for (auto& buffer : pool_)
    if (buffer != published_ && buffer.use_count() == 1) return buffer;
  // Every buffer is held: the oldest held one stays with its holder.
  for (auto& buffer : pool_) {
    if (buffer == published_) continue;
    auto fresh = NewBuffer();
    if (!fresh) return nullptr;
    buffer = fresh;
    return fresh;
  }
  return nullptr;
}

HRESULT RenderSurface::LockRenderSurface(uint8_t** bits, ptrdiff_t* pitch, int* width, int* height) {
  if (!bits || !pitch) return E_POINTER;
  if (!back_) {
    back_ = FreeBuffer();
    if (!back_) return E_POINTER;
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
  std::lock_guard lock(publishLock_);
  published_ = std::move(drawn);
  return S_OK;
}

std::shared_ptr<const RgbPicture> RenderSurface::Published() const {
  std::lock_guard lock(publishLock_);
  return published_;
}
