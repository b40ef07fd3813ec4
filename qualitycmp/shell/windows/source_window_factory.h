#pragma once
// The picture windows of the two sources. A source asks for its window on
// its own thread when its graph connects and gets at once a surface it can
// draw into; the window over that surface is made on the user interface's
// thread by a queued call, so neither side ever waits for the other.

#include <QObject>
#include <QPointer>
#include <array>

#include "qualitycmp/graph/source_surface.h"
#include "qualitycmp/shell/windows/source_window.h"

class Prompter;

class SourceWindowFactory : public QObject {
  Q_OBJECT

 public:
  // Lives on the user interface's thread and outlives the sources it makes
  // windows for; `prompter` (not owned, may be null).
  explicit SourceWindowFactory(Prompter* prompter, QObject* parent = nullptr);
  // Deletes the windows still alive.
  ~SourceWindowFactory() override;

  // For GraphSourceOpener: callable on any thread.
  SourceSurfaceFactory Surfaces();

  // The window of source 1 or 2, null before its graph connected or after
  // the source went.
  CSourceWindow* Window(int number) const;

 signals:
  // A source's window was made (hidden, at its place).
  void windowCreated(CSourceWindow* window);

 private:
  void MakeWindow(int number, const QString& title, int x, int width, int height,
                  std::shared_ptr<PictureDisplay> display);
  void DeleteWindow(const std::shared_ptr<PictureDisplay>& display);

  Prompter* prompter_;
  std::array<QPointer<CSourceWindow>, 2> windows_;
};
