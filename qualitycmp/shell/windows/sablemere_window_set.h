#pragma once
// The program's picture windows as the main dialog drives them: the two
// sources' windows, made when their graphs connect, the "Result" window,
// made when the second source opens, and the graph views. What the dialog
// asked of a source window before it existed is applied when it appears.

#include <QObject>
#include <QPointer>
#include <array>
#include <memory>

#include "qualitycmp/shell/maindlg/sablemere_windows.h"
#include "qualitycmp/shell/windows/graph_view_wnd.h"
#include "qualitycmp/shell/windows/source_window_factory.h"

class CSablemereDlg;
class Prompter;
class SablemereSession;

class SablemereWindowSet final : public QObject, public SablemereWindows {
  Q_OBJECT

 public:
  explicit SablemereWindowSet(Prompter* prompter);
  ~SablemereWindowSet() override;

  // For the sources' opener.
  SourceSurfaceFactory Surfaces() { return factory_.Surfaces(); }
  // Forwards the windows' keys, crop drags and graph views to `dialog`,
  // which describes graphs through `session`.
  void Connect(CSablemereDlg* dialog, SablemereSession* session);

  CSourceWindow* Window(int number) const;
  CGraphViewWnd* GraphView(int number) const;

  bool Exists(int number) const override { return Window(number) != nullptr; }
  void SetShown(int number, bool shown) override;
  void Scale(int number, double factor) override;
  void Raise(int number) override;
  QPoint TopLeft(int number) const override;
  void MoveTo(int number, QPoint topLeft) override;
  void CreateResult(int width, int height) override;
  void DestroyResult() override;
  void ShowResult(std::shared_ptr<const RgbPicture> picture) override;
  void SetCropMode(int number, bool on) override;
  QPoint CropStart(int number) const override;
  QPoint CropEnd(int number) const override;

 private:
  // What the dialog last asked of window n (1 to 3).
  struct Wish {
    bool shown = false;
    double scale = 1.0;
    bool cropMode = false;
  };
  void Wire(CSourceWindow* window);
  void Apply(CSourceWindow* window);
  void ShowGraphView(int number);

  Prompter* prompter_;
  SourceWindowFactory factory_;
  std::unique_ptr<CSourceWindow> result_;
  std::array<Wish, 3> wishes_;
  std::array<QPointer<CGraphViewWnd>, 2> graphViews_;
  QPointer<CSablemereDlg> dialog_;
  SablemereSession* session_ = nullptr;
};
