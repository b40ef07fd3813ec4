#pragma once
// The pictures behind the video window: RGB32 buffers (bytes B, G, R, x,
// rows `pitch` bytes apart) of the picture's size. The streaming thread
// locks the back buffer, converts and draws into it, and Present publishes
// it with a pointer swap; the window paints or saves the published picture
// it holds by shared_ptr, never one being written.
//
// Two buffers serve both sides: the one being written and the published
// one. A third is taken only while the window still holds a picture from
// before; a buffer still held when its turn comes again is left to its
// holder and a fresh one taken. A picture's memory is touched only as it
// is drawn.
//
// A buffer may also be published with its drawing still to do: the first
// caller of Published() draws it, so pictures replaced before anyone looks
// at them are never drawn, and nobody is ever handed a picture half drawn.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mainprog/backend/navigator_ports.h"
#include "platform/com/hresult.h"

// Frees the allocated block the picture lies in (the picture may start a
// little after the block does).
struct FreePictureBits {
  void* block = nullptr;
  void operator()(uint8_t*) const { std::free(block); }
};
using PictureBits = std::unique_ptr<uint8_t[], FreePictureBits>;

// `bytes` zeroed bytes starting on a 64-byte boundary, or null when there
// are not that many.
PictureBits AllocatePictureBits(size_t bytes);

struct RgbPicture {
  int width = 0;
  int height = 0;
  ptrdiff_t pitch = 0;
  PictureBits bits;

  uint8_t* Row(int y) { return bits.get() + y * pitch; }
  const uint8_t* Row(int y) const { return bits.get() + y * pitch; }
};

class RenderSurface {
 public:
  // Which message a failed creation shows: the window's first display, or
  // a display for a new picture size.
  enum class Creation { kWindow, kPictureSize };

  // Where the buffers' memory comes from.
  using PictureMemory = std::function<PictureBits(size_t bytes)>;

  explicit RenderSurface(Notifier* notifier = nullptr, PictureMemory memory = AllocatePictureBits)
      : notifier_(notifier), memory_(std::move(memory)) {}

  // The two buffers of width × height pixels, all black; the old ones go.
  // Fails only for lack of memory (or a size that is not a picture),
  // telling the notifier; the surface is then not created.
  HRESULT Create(int width, int height, Creation creation = Creation::kPictureSize);
  void Destroy();
  bool IsCreated() const;
  int Width() const { return width_; }
  int Height() const { return height_; }

  // The back buffer, for the streaming thread: E_POINTER when not created,
  // E_OUTOFMEMORY when the window holds every buffer and no other can be
  // had (the next picture tries again). It stays the caller's until
  // Present.
  HRESULT LockRenderSurface(uint8_t** bits, ptrdiff_t* pitch, int* width = nullptr, int* height = nullptr);
  HRESULT UnlockRenderSurface() { return S_OK; }
  // Publishes the back buffer; E_POINTER when not created.
  HRESULT Present();
  // What draws a buffer published undrawn; it may run on any thread.
  using Drawing = std::function<void(RgbPicture& picture)>;
  // Publishes the locked back buffer with `draw` still to be done, which a
  // later publish drops; E_POINTER when not created or nothing is locked.
  HRESULT PresentUndrawn(Drawing draw);
  // The picture last published (null before the first), drawn first if
  // it was published undrawn; the holder may read it as long as it likes.
  std::shared_ptr<const RgbPicture> Published() const;

 private:
  std::shared_ptr<RgbPicture> NewBuffer() const;
  // Makes back_ a buffer nobody but the pool holds, other than the
  // published one.
  HRESULT TakeBackBuffer();

  Notifier* notifier_;
  PictureMemory memory_;
  int width_ = 0, height_ = 0;
  // The back buffer belongs to the streaming side; the publish lock guards
  // only the published pointer and the pool.
  std::shared_ptr<RgbPicture> back_;
  mutable std::mutex publishLock_;
  std::shared_ptr<RgbPicture> published_;
  // The drawing the published buffer still waits for (null: drawn).
  mutable Drawing undrawn_;
  // One drawer of a published buffer at a time, so no caller of Published
  // returns before the drawing of what it found is done. The streaming
  // side never takes it.
  mutable std::mutex drawLock_;
  std::vector<std::shared_ptr<RgbPicture>> pool_;
};
