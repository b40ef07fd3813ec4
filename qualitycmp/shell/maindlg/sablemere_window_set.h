#pragma once
// The picture windows and graph views of the program, as the main dialog
// drives them: the sources' windows made as their graphs connect, the
// "Result" window the dialog asks for, and one graph view per source.

#include <QObject>
#include <QPointer>
#include <array>
#include <memory>

#include "qualitycmp/graph/source_surface.h"
#include "qualitycmp/shell/maindlg/sablemere_windows.h"
#include "qualitycmp/shell/windows/graph_view_wnd.h"
#include "qualitycmp/shell/windows/source_window.h"
#include "qualitycmp/shell/windows/source_window_factory.h"

class CSablemereDlg;
class Prompter;

class SablemereWindowSet final : public QObject, public SablemereWindows {
  Q_OBJECT

 public:
  explicit SablemereWindowSet(Prompter* prompter, QObject* parent = nullptr);
  ~SablemereWindowSet() override;

  // What the source graphs draw into (any thread).
  SourceSurfaceFactory Surfaces() { return factory_.Surfaces(); }
  // Connects the windows' keys, crop drags and graph views to `dialog`.
  void Attach(CSablemereDlg* dialog);

  CSourceWindow* Window(int number) const;

  bool Exists(int number) const override { return Window(number) != nullptr; }
  void SetShown(int number, bool shown) override;
  void Scale(int number, double factor) override;
  void Raise(int number) override;
  QPoint TopLeft(int number) const override;
  void MoveTo(int number, QPoint topLeft) override;
  void CreateResult(int width, int height) override;
  void DestroyResult() override;
  void ShowResult(const std::vector<uint8_t>& rgb32, int width, int height) override;
  void SetCropMode(int number, bool on) override;
  QPoint CropStart(int number) const override;
  QPoint CropEnd(int number) const override;

 private:
  void ShowGraphView(int number);

  Prompter* const prompter_;
  SourceWindowFactory factory_;
  CSablemereDlg* dialog_ = nullptr;
  QPointer<CSourceWindow> result_;
  bool resultCrops_ = false;
  std::array<QPointer<CGraphViewWnd>, 2> graphViews_;
};
