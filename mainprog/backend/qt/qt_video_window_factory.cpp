#include "mainprog/backend/qt/qt_video_window_factory.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>

#include "mainprog/backend/qt/qt_overlay_canvas.h"

// What the engine's window and the widget share. The widget pointer is
// read and written on the user interface's thread only.
struct VideoWindowLink {
  explicit VideoWindowLink(Notifier* notifier) : surface(notifier) {}

  RenderSurface surface;
  QPointer<VideoWindow> widget;
  // A "picture published" call is on its way to the widget.
  std::atomic<bool> showPending{false};
  // The widget's selection as last told, for the engine's reads.
  std::mutex selectionLock;
  MbSelection selection;
};

// The window as the engine drives it: the surface is drawn here, on the
// streaming thread; everything about the widget goes to the user
// interface's thread as a queued call, which finds the widget gone if it
// went first.
class QtPlaybackWindow : public PlaybackWindow {
 public:
  QtPlaybackWindow(QtVideoWindowFactory* factory, std::shared_ptr<VideoWindowLink> link, int width, int height)
      : factory_(factory), link_(std::move(link)), width_(width), height_(height) {}

  ~QtPlaybackWindow() override {
    QMetaObject::invokeMethod(
        factory_, [factory = factory_, link = link_] { factory->DeleteWidget(link); }, Qt::QueuedConnection);
  }

  RenderSurface& Surface() override { return link_->surface; }
  OverlayTarget* Overlays() override { return &overlays_; }

  HRESULT SetPictureSize(int width, int height) override {
    std::lock_guard lock(sizeLock_);
    if (width == width_ && height == height_ && link_->surface.IsCreated()) return S_OK;
    const HRESULT hr = link_->surface.Create(width, height, RenderSurface::Creation::kPictureSize);
    if (FAILED(hr)) return hr;
    width_ = width;
    height_ = height;
    OnWidget([width, height](VideoWindow& widget) { widget.SetPictureSize(width, height); });
    return hr;
  }

  void PicturePublished() override {
    // One call on its way is enough: it shows whatever is published last.
    if (link_->showPending.exchange(true, std::memory_order_acq_rel)) return;
    QMetaObject::invokeMethod(
        factory_,
        [link = link_] {
          link->showPending.store(false, std::memory_order_release);
          if (link->widget) link->widget->PicturePublished();
        },
        Qt::QueuedConnection);
  }

  void UpdateWindowSize(int width, int height, int scaleMode) override {
    OnWidget([=, factory = factory_](VideoWindow& widget) { factory->ResizeWidget(&widget, width, height, scaleMode); });
  }

  void Show(int showCommand) override {
    OnWidget([showCommand](VideoWindow& widget) { widget.setVisible(showCommand != 0); });  // 0: SW_HIDE
  }

  void SetTitle(const std::string& title) override {
    OnWidget([title](VideoWindow& widget) { widget.SetTitle(title); });
  }

  HRESULT SaveBitmap(const std::string& path) override {
    MbSelection selection;
    {
      std::lock_guard lock(link_->selectionLock);
      selection = link_->selection;
    }
    return SavePictureWithOutline(path, link_->surface.Published(), selection);
  }

  RECT Selection() override {
    std::lock_guard lock(link_->selectionLock);
    return link_->selection.GetRect();
  }

 private:
  void OnWidget(std::function<void(VideoWindow&)> action) {
    QMetaObject::invokeMethod(
        factory_,
        [link = link_, action = std::move(action)] {
          if (link->widget) action(*link->widget);
        },
        Qt::QueuedConnection);
  }

  QtVideoWindowFactory* factory_;
  std::shared_ptr<VideoWindowLink> link_;
  QtOverlayCanvas overlays_;
  std::mutex sizeLock_;  // the streaming and control threads both resize
  int width_, height_;
};

QtVideoWindowFactory::QtVideoWindowFactory(SettingsStore* settings, MbRectQuery* query, Prompter* prompter,
                                           QWidget* owner, QObject* parent)
    : QObject(parent), settings_(settings), query_(query), prompter_(prompter), owner_(owner) {}

QtVideoWindowFactory::~QtVideoWindowFactory() {
  for (const auto& link : links_) delete link->widget.data();
}

std::unique_ptr<PlaybackWindow> QtVideoWindowFactory::Create(int width, int height, CodecView*, HRESULT* hr) {
  auto link = std::make_shared<VideoWindowLink>(notifier_.load(std::memory_order_acquire));
  const HRESULT created = link->surface.Create(width, height, RenderSurface::Creation::kWindow);
  if (hr) *hr = created;
  if (FAILED(created)) return nullptr;
  auto window = std::make_unique<QtPlaybackWindow>(this, link, width, height);
  QMetaObject::invokeMethod(
      this, [this, link, width, height] { MakeWidget(link, width, height); }, Qt::QueuedConnection);
  return window;
}

VideoWindow* QtVideoWindowFactory::Window() const {
  for (auto it = links_.rbegin(); it != links_.rend(); ++it)
    if ((*it)->widget) return (*it)->widget;
  return nullptr;
}

void QtVideoWindowFactory::MakeWidget(const std::shared_ptr<VideoWindowLink>& link, int width, int height) {
  auto* widget = new VideoWindow(&link->surface, query_, prompter_, owner_);
  link->widget = widget;
  links_.push_back(link);
  const int scale = settings_ ? settings_->Current()->m_nVideoScale : 0;
  widget->OpenWindowSize(width, height, scale);
  PlaceWidget(widget, lastPlace_);

  // Connected after the first size: the window's creation tells nothing.
  connect(widget, &VideoWindow::SelectionMoved, this, [this, link] {
    if (!link->widget) return;
    {
      std::lock_guard lock(link->selectionLock);
      link->selection = link->widget->Model().Selection();
    }
    emit windowMessage(int(VideoWindowMessage::kSelectionMoved));
  });
  const std::pair<void (VideoWindow::*)(), VideoWindowMessage> forwarded[] = {
      {&VideoWindow::Closed, VideoWindowMessage::kClosed},
      {&VideoWindow::PictureSizeChanged, VideoWindowMessage::kPictureSizeChanged},
      {&VideoWindow::NextPicture, VideoWindowMessage::kNext},
      {&VideoWindow::PreviousPicture, VideoWindowMessage::kPrevious}};
  for (const auto& [signal, message] : forwarded)
    connect(widget, signal, this, [this, m = int(message)] { emit windowMessage(m); });

  // Pictures published before the widget was there.
  widget->PicturePublished();
  emit windowCreated(widget);
}

void QtVideoWindowFactory::ResizeWidget(VideoWindow* widget, int width, int height, int scaleMode) {
  widget->UpdateWindowSize(width, height, scaleMode);
  // A larger window may now reach over the owner where it stands.
  PlaceWidget(widget, widget->pos());
}

void QtVideoWindowFactory::PlaceWidget(VideoWindow* widget, const std::optional<QPoint>& wanted) {
  QScreen* screen = owner_ && owner_->screen() ? owner_->screen() : QGuiApplication::primaryScreen();
  if (!owner_ || !screen) {
    if (wanted) widget->move(*wanted);  // kept inside the screen when shown
    return;
  }
  const auto rect = [](const QRect& r) { return WindowRect{r.x(), r.y(), r.width(), r.height()}; };
  std::vector<WindowRect> shown;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top != widget && top->isVisible() && !top->isMinimized()) shown.push_back(rect(top->frameGeometry()));
  for (const QPointer<QWidget>& kept : keptClear_)
    if (kept && kept != widget) shown.push_back(rect(kept->frameGeometry()));
  // The frame a window manager will add is that of the owner's.
  const QSize frame = widget->size() + (owner_->frameGeometry().size() - owner_->size());
  std::optional<WindowPoint> last;
  if (wanted) last = WindowPoint{wanted->x(), wanted->y()};
  const WindowPoint at = PlaceNewWindow(last, rect(owner_->frameGeometry()), {frame.width(), frame.height()},
                                        rect(screen->availableGeometry()), shown);
  widget->move(at.x, at.y);
}

void QtVideoWindowFactory::DeleteWidget(const std::shared_ptr<VideoWindowLink>& link) {
  if (link->widget && link->widget->isVisible()) lastPlace_ = link->widget->pos();
  delete link->widget.data();
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
  emit windowDeleted();
}
