/*
 * Keeps what the dialog asked for under each window number and hands it to the windows that exist.
 * Source windows arrive through the factory's windowCreated signal and the result window through
 * CreateResult; both pass through Wire, which forwards their signals to the dialog, and then
 * Apply, which replays the stored wishes. Graph views are made on request and need Connect to have
 * supplied the session first.
 */
#include "qualitycmp/shell/windows/sablemere_window_set.h"

#include "qualitycmp/shell/maindlg/sablemere_dlg.h"

namespace {

constexpr int kResultX = 350;

}  // namespace

SablemereWindowSet::SablemereWindowSet(Prompter* prompter) : prompter_(prompter), factory_(prompter) {
  connect(&factory_, &SourceWindowFactory::windowCreated, this, [this](CSourceWindow* window) {
    Wire(window);
    Apply(window);
  });
}

SablemereWindowSet::~SablemereWindowSet() {
  // A view that has already deleted itself left its QPointer null, and deleting null does nothing.
  for (auto& view : graphViews_) delete view.data();
}

void SablemereWindowSet::Connect(CSablemereDlg* dialog, SablemereSession* session) {
  dialog_ = dialog;
  session_ = session;
  connect(dialog, &CSablemereDlg::GraphViewRequested, this, &SablemereWindowSet::ShowGraphView);
}

CSourceWindow* SablemereWindowSet::Window(int number) const {
  // Numbers other than kResult go to the factory, which answers null for anything but 1 and 2, so
  // callers need only test for null.
  if (number == kResult) return result_.get();
  return factory_.Window(number);
}

CGraphViewWnd* SablemereWindowSet::GraphView(int number) const {
  return number == 1 || number == 2 ? graphViews_[number - 1].data() : nullptr;
}

void SablemereWindowSet::Wire(CSourceWindow* window) {
  connect(window, &CSourceWindow::SystemDigit, this, [this](int digit) {
    // dialog_ is a QPointer, so a signal that comes after the dialog was destroyed is dropped.
    if (dialog_) dialog_->RaiseWindow(digit);
  });
  connect(window, &CSourceWindow::CropStarted, this, [this] {
    if (dialog_) dialog_->CropStarted();
  });
  connect(window, &CSourceWindow::CropMoved, this, [this] {
    if (dialog_) dialog_->CropMoved();
  });
}

void SablemereWindowSet::Apply(CSourceWindow* window) {
  const Wish& wish = wishes_[window->Number() - 1];
  window->Scale(wish.scale);
  window->SetCropMode(wish.cropMode);
  // Visibility comes last, so the window appears already at the wished size.
  window->setVisible(wish.shown);
}

void SablemereWindowSet::SetShown(int number, bool shown) {
  if (number < 1 || number > 3) return;
  // Stored whether or not the window exists. The wish also outlives the window, so a source opened
  // again gets it back through Apply.
  wishes_[number - 1].shown = shown;
  if (CSourceWindow* window = Window(number)) window->setVisible(shown);
}

void SablemereWindowSet::Scale(int number, double factor) {
  if (number < 1 || number > 3) return;
  wishes_[number - 1].scale = factor;
  if (CSourceWindow* window = Window(number)) window->Scale(factor);
}

void SablemereWindowSet::Raise(int number) {
  if (CSourceWindow* window = Window(number)) {
    window->raise();
    window->activateWindow();
  }
}

QPoint SablemereWindowSet::TopLeft(int number) const {
  CSourceWindow* window = Window(number);
  return window ? window->pos() : QPoint();
}

void SablemereWindowSet::MoveTo(int number, QPoint topLeft) {
  if (CSourceWindow* window = Window(number)) window->move(topLeft);
}

void SablemereWindowSet::CreateResult(int width, int height) {
  // The new window is built before the assignment destroys a previous one.
  result_ = std::make_unique<CSourceWindow>(kResult, width, height, prompter_);
  result_->Create(QStringLiteral("Result"), kResultX);
  Wire(result_.get());
  Apply(result_.get());
}

void SablemereWindowSet::DestroyResult() { result_.reset(); }

void SablemereWindowSet::ShowResult(std::shared_ptr<const RgbPicture> picture) {
  // Without a result window the picture is dropped; ShowHeld also turns away one of another size.
  if (result_) result_->ShowHeld(std::move(picture));
}

void SablemereWindowSet::SetCropMode(int number, bool on) {
  if (number < 1 || number > 3) return;
  wishes_[number - 1].cropMode = on;
  if (CSourceWindow* window = Window(number)) window->SetCropMode(on);
}

QPoint SablemereWindowSet::CropStart(int number) const {
  CSourceWindow* window = Window(number);
  // (-1, -1) stands for no crop, the same value the window gives its crop points when its
  // activation changes.
  return window ? QPoint(window->Crop().x1, window->Crop().y1) : QPoint(-1, -1);
}

QPoint SablemereWindowSet::CropEnd(int number) const {
  CSourceWindow* window = Window(number);
  return window ? QPoint(window->Crop().x2, window->Crop().y2) : QPoint(-1, -1);
}

void SablemereWindowSet::ShowGraphView(int number) {
  if ((number != 1 && number != 2) || !session_) return;
  // A second press of the same button replaces the view.
  delete graphViews_[number - 1].data();
  auto* view = new CGraphViewWnd(number);
  graphViews_[number - 1] = view;
  // 2 - number is the other view's slot: 1 gives index 1, the second view, and 2 gives index 0,
  // the first.
  connect(view, &CGraphViewWnd::Closed, this, [this, number] {
    // Closing either view ends both: the dialog then rewinds the pair.
    if (CGraphViewWnd* other = graphViews_[2 - number].data()) other->deleteLater();
    if (dialog_) dialog_->GraphViewClosed();
  });
  connect(view, &CGraphViewWnd::SystemDigit, this, [this](int digit) {
    if (dialog_) dialog_->RaiseWindow(digit);
  });
  connect(view, &CGraphViewWnd::Shown, this, [this, number](HRESULT hr) {
    // A view that cannot describe its graph is not shown: the dialog's
    // controls come back as on a close.
    if (FAILED(hr)) {
      // deleteLater and not delete, because the view is still emitting the signal that led here.
      if (graphViews_[number - 1]) graphViews_[number - 1]->deleteLater();
      if (dialog_) dialog_->GraphViewClosed();
    }
  });
  // Called after the three connections, so that no result or close can be told before someone
  // listens.
  view->Show(number == 1 ? QStringLiteral("Graph of first stream") : QStringLiteral("Graph of second stream"),
             session_);
}
