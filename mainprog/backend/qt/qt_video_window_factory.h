#pragma once
// The program's video windows: the graph manager asks for one on the
// engine's control thread, and gets at once a window whose render surface
// it may draw into; the widget over that surface is made, driven and
// deleted on the user interface's thread through queued calls. Neither
// side ever waits for the other, so a bridge being torn down on the user
// interface's thread cannot meet an engine waiting for its window.
//
// The surface is shared by the engine's window and the widget, so it stays
// as long as either still uses it, whichever goes first.

#include <QList>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "mainprog/backend/graph/graph_manager_ports.h"
#include "mainprog/backend/qt/video_window.h"
#include "mainprog/backend/settings_store.h"

class Prompter;
class QWidget;
struct VideoWindowLink;

class QtVideoWindowFactory : public QObject, public VideoWindowFactory {
  Q_OBJECT

 public:
  // Lives on the user interface's thread and outlives the engine that asks
  // it for windows. `settings` (the video scale) and `prompter` are not
  // owned; `query` and `owner` may be null.
  QtVideoWindowFactory(SettingsStore* settings, MbRectQuery* query, Prompter* prompter, QWidget* owner = nullptr,
                       QObject* parent = nullptr);
  // Deletes the widgets still shown.
  ~QtVideoWindowFactory() override;

  // A new video window is placed clear of `window` too, shown or not.
  void KeepClearOf(QWidget* window) { keptClear_.append(window); }

  // Where widgets made from now on ask for the macroblock under the mouse
  // (the bridge, made after the factory).
  void SetMbRectQuery(MbRectQuery* query) { query_ = query; }
  // Who tells the user that a window's display could not be made (the
  // bridge, made after the factory); without one the failure is only
  // returned.
  void SetNotifier(Notifier* notifier) { notifier_.store(notifier, std::memory_order_release); }

  // On the engine's thread: never waits for the user interface.
  std::unique_ptr<PlaybackWindow> Create(int width, int height, CodecView* view, HRESULT* hr) override;

  // The newest widget still alive (null before the first or once it went);
  // user interface thread only.
  VideoWindow* Window() const;

 signals:
  // A widget was made, or went with its engine window.
  void windowCreated(VideoWindow* window);
  void windowDeleted();
  // What the widget tells its owner (WM_USER + n), as the window posts it.
  void windowMessage(int message);

 private:
  // User interface thread.
  void MakeWidget(const std::shared_ptr<VideoWindowLink>& link, int width, int height);
  void DeleteWidget(const std::shared_ptr<VideoWindowLink>& link);
  // A widget's place: `wanted` (where the last one was, or where a resized
  // one is) when it fits there on the screen over none of the windows
  // shown, or else beside the owner.
  void PlaceWidget(VideoWindow* widget, const std::optional<QPoint>& wanted);
  // A new size (the scale changed): the widget is placed again.
  void ResizeWidget(VideoWindow* widget, int width, int height, int scaleMode);

  SettingsStore* settings_;
  MbRectQuery* query_;
  // Read on the engine's thread when a window is made.
  std::atomic<Notifier*> notifier_{nullptr};
  Prompter* prompter_;
  QPointer<QWidget> owner_;
  // Windows a new widget keeps clear of even while they are hidden (one
  // that shows once the file is open).
  QList<QPointer<QWidget>> keptClear_;
  // Where the last widget was when it went (the user may have moved it).
  std::optional<QPoint> lastPlace_;
  // The links of the widgets alive, oldest first.
  std::vector<std::shared_ptr<VideoWindowLink>> links_;

  friend class QtPlaybackWindow;
};
