#pragma once
// The three picture windows as the main dialog drives them: the first and
// second source's windows (1, 2) and the "Result" window (3). The windows
// themselves live beside the dialog; the dialog only shows, scales, raises
// and moves them and reads their crop points. A window that does not exist
// ignores every call.

#include <QPoint>
#include <memory>

#include "mainprog/backend/render/render_surface.h"

class SablemereWindows {
 public:
  static constexpr int kFirst = 1, kSecond = 2, kResult = 3;

  virtual ~SablemereWindows() = default;
  virtual bool Exists(int number) const = 0;
  virtual void SetShown(int number, bool shown) = 0;
  // 0.25, 0.5, 1 or 2 times the size at creation.
  virtual void Scale(int number, double factor) = 0;
  virtual void Raise(int number) = 0;
  virtual QPoint TopLeft(int number) const = 0;
  virtual void MoveTo(int number, QPoint topLeft) = 0;
  // The "Result" window of a width × height pair, hidden; destroyed again
  // when a source closes.
  virtual void CreateResult(int width, int height) = 0;
  virtual void DestroyResult() = 0;
  // The result picture as the session published it; the window holds it
  // while it shows it.
  virtual void ShowResult(std::shared_ptr<const RgbPicture> picture) = 0;
  // Crop by mouse: only the "Result" window ever takes it.
  virtual void SetCropMode(int number, bool on) = 0;
  // The start and end points of a crop drag, (-1, -1) when the window has
  // none since it was last activated.
  virtual QPoint CropStart(int number) const = 0;
  virtual QPoint CropEnd(int number) const = 0;
};

// No windows at all (until the picture windows are there, and in tests
// that look only at the dialog).
class NoSablemereWindows final : public SablemereWindows {
 public:
  bool Exists(int) const override { return false; }
  void SetShown(int, bool) override {}
  void Scale(int, double) override {}
  void Raise(int) override {}
  QPoint TopLeft(int) const override { return {}; }
  void MoveTo(int, QPoint) override {}
  void CreateResult(int, int) override {}
  void DestroyResult() override {}
  void ShowResult(std::shared_ptr<const RgbPicture>) override {}
  void SetCropMode(int, bool) override {}
  QPoint CropStart(int) const override { return {-1, -1}; }
  QPoint CropEnd(int) const override { return {-1, -1}; }
};
