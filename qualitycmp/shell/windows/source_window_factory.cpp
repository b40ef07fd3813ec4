/*
 * Gives a source its drawing surface at once and leaves the making and deleting of the window to
 * calls queued to the factory's thread. The surface and the window share one PictureDisplay, which
 * is also how DeleteWindow finds the window that belongs to a surface. Both calls are queued to
 * the same object, so a window's making is handled before its deletion.
 */
#include "qualitycmp/shell/windows/source_window_factory.h"

#include <QMetaObject>

namespace {

// What the source draws into; its window goes with it.
class WindowSurface final : public SourceSurface {
 public:
  WindowSurface(SourceWindowFactory* factory, std::shared_ptr<PictureDisplay> display,
                std::function<void(std::shared_ptr<PictureDisplay>)> gone)
      : factory_(factory), display_(std::move(display)), gone_(std::move(gone)) {}
  ~WindowSurface() override {
    // The callback and the display are copied, since this surface is gone when the call runs.
    // Holding the display also keeps its address from being reused by a newer one before
    // DeleteWindow compares it.
    QMetaObject::invokeMethod(
        factory_, [gone = gone_, display = display_] { gone(display); }, Qt::QueuedConnection);
  }

  void Present(const uint8_t* rgb, int width, int height) override { display_->Show(rgb, width, height); }
  uint8_t* BeginPicture(int width, int height, ptrdiff_t* pitch) override {
    uint8_t* bits = nullptr;
    // The size is tested before locking, because the caller will write a picture of width × height
    // into the buffer.
    if (width != display_->Width() || height != display_->Height() || FAILED(display_->Lock(&bits, pitch)))
      return nullptr;
    return bits;
  }
  void EndPicture() override {
    display_->Unlock();
    display_->Present();
  }

 private:
  SourceWindowFactory* factory_;  // outlives the sources
  std::shared_ptr<PictureDisplay> display_;
  std::function<void(std::shared_ptr<PictureDisplay>)> gone_;
};

}  // namespace

SourceWindowFactory::SourceWindowFactory(Prompter* prompter, QObject* parent)
    : QObject(parent), prompter_(prompter) {}

SourceWindowFactory::~SourceWindowFactory() {
  for (auto& window : windows_) delete window.data();
}

SourceSurfaceFactory SourceWindowFactory::Surfaces() {
  return [this](int x, const std::string& title, int width, int height) -> std::unique_ptr<SourceSurface> {
    auto display = std::make_shared<PictureDisplay>();
    // A display that cannot be made is told by the window, which then
    // stays without pictures.
    display->Create(width, height);
    // The position tells the sources apart: x = 0 is the first, any other x the second.
    const int number = x == 0 ? 1 : 2;
    QMetaObject::invokeMethod(
        this,
        [this, number, title = QString::fromStdString(title), x, width, height, display] {
          MakeWindow(number, title, x, width, height, display);
        },
        Qt::QueuedConnection);
    return std::make_unique<WindowSurface>(this, display, [this](std::shared_ptr<PictureDisplay> gone) {
      DeleteWindow(gone);
    });
  };
}

CSourceWindow* SourceWindowFactory::Window(int number) const {
  return number == 1 || number == 2 ? windows_[number - 1].data() : nullptr;
}

void SourceWindowFactory::MakeWindow(int number, const QString& title, int x, int width, int height,
                                     std::shared_ptr<PictureDisplay> display) {
  auto& slot = windows_[number - 1];
  // A source opened again may get its window before the old surface's deletion is handled, so the
  // old window goes here.
  delete slot.data();
  auto* window = new CSourceWindow(number, width, height, prompter_, std::move(display));
  slot = window;
  window->Create(title, x);
  // Emitted after Create, because listeners scale the window from the size that Create records.
  emit windowCreated(window);
}

// Matched by display and not by number: a late call for a replaced source finds no match and
// leaves the new window alone.
void SourceWindowFactory::DeleteWindow(const std::shared_ptr<PictureDisplay>& display) {
  for (auto& window : windows_)
    if (window && window->Display() == display) delete window.data();
}
