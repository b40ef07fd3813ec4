/*
 * Carries out the dialog's window calls by number: Window finds the source windows 1 and 2 in the
 * factory and the "Result" window in result_, and a call for a window that does not exist does
 * nothing. Signals run the other way, from the windows to the dialog, once Attach has been called.
 * Attach therefore has to come before CreateResult, which connects a new window only when a dialog
 * is known.
 */
#include "qualitycmp/shell/maindlg/sablemere_window_set.h"

#include "qualitycmp/shell/maindlg/sablemere_dlg.h"

SablemereWindowSet::SablemereWindowSet(Prompter* prompter, QObject* parent)
    : QObject(parent), prompter_(prompter), factory_(prompter) {}

// The "Result" window and graph views get no parent here, so they are deleted by hand. A QPointer
// whose window is already gone is null, and deleting null does nothing.
SablemereWindowSet::~SablemereWindowSet() {
  delete result_.data();
  for (auto& view : graphViews_) delete view.data();
}

void SablemereWindowSet::Attach(CSablemereDlg* dialog) {
  dialog_ = dialog;
  connect(&factory_, &SourceWindowFactory::windowCreated, this, [this](CSourceWindow* window) {
    connect(window, &CSourceWindow::SystemDigit, dialog_, &CSablemereDlg::RaiseWindow);
    // The new window takes the scale and visualisation the dialog shows.
    dialog_->WindowsChanged();
  });
  connect(dialog, &CSablemereDlg::GraphViewRequested, this, &SablemereWindowSet::ShowGraphView);
}

CSourceWindow* SablemereWindowSet::Window(int number) const {
  return number == kResult ? result_.data() : factory_.Window(number);
}

void SablemereWindowSet::SetShown(int number, bool shown) {
  if (CSourceWindow* window = Window(number)) window->setVisible(shown);
}

void SablemereWindowSet::Scale(int number, double factor) {
  if (CSourceWindow* window = Window(number)) window->Scale(factor);
}

void SablemereWindowSet::Raise(int number) {
  if (CSourceWindow* window = Window(number)) {
    window->raise();
    window->activateWindow();
  }
}

QPoint SablemereWindowSet::TopLeft(int number) const {
  const CSourceWindow* window = Window(number);
  return window ? window->pos() : QPoint();
}

void SablemereWindowSet::MoveTo(int number, QPoint topLeft) {
  if (CSourceWindow* window = Window(number)) window->move(topLeft);
}

// Replaces an existing "Result" window, so there is at most one, and the new one needs its
// connections made again.
void SablemereWindowSet::CreateResult(int width, int height) {
  DestroyResult();
  auto* window = new CSourceWindow(CSourceWindow::kResultNumber, width, height, prompter_);
  result_ = window;
  window->Create(QStringLiteral("Result"), 350);
  if (!dialog_) return;
  connect(window, &CSourceWindow::SystemDigit, dialog_, &CSablemereDlg::RaiseWindow);
  // The drag crops only while the dialog's crop by mouse is on; otherwise
  // it just moves the window.
  connect(window, &CSourceWindow::CropStarted, dialog_, [this] {
    // The flag is read when the drag happens, so switching crop by mouse needs no reconnecting.
    if (resultCrops_) dialog_->CropStarted();
  });
  connect(window, &CSourceWindow::CropMoved, dialog_, [this] {
    if (resultCrops_) dialog_->CropMoved();
  });
}

void SablemereWindowSet::DestroyResult() {
  delete result_.data();
  result_ = nullptr;
}

void SablemereWindowSet::ShowResult(const std::vector<uint8_t>& rgb32, int width, int height) {
  if (!result_ || rgb32.size() < static_cast<size_t>(width) * height * 4) return;
  result_->ShowPicture(rgb32.data(), width, height);
}

void SablemereWindowSet::SetCropMode(int number, bool on) {
  if (number == kResult) resultCrops_ = on;
}

// Crop mode gates only the "Result" window; windows 1 and 2 report their points regardless of it.
QPoint SablemereWindowSet::CropStart(int number) const {
  const CSourceWindow* window = Window(number);
  if (!window || (number == kResult && !resultCrops_)) return {-1, -1};
  return {window->Crop().x1, window->Crop().y1};
}

QPoint SablemereWindowSet::CropEnd(int number) const {
  const CSourceWindow* window = Window(number);
  if (!window || (number == kResult && !resultCrops_)) return {-1, -1};
  return {window->Crop().x2, window->Crop().y2};
}

void SablemereWindowSet::ShowGraphView(int number) {
  if ((number != 1 && number != 2) || !dialog_) return;
  auto& slot = graphViews_[static_cast<size_t>(number - 1)];
  delete slot.data();
  auto* view = new CGraphViewWnd(number);
  slot = view;
  connect(view, &CGraphViewWnd::SystemDigit, dialog_, &CSablemereDlg::RaiseWindow);
  connect(view, &CGraphViewWnd::Shown, dialog_, [this, view](HRESULT hr) {
    if (FAILED(hr)) {
      // Deletion is deferred because the view is still emitting this signal.
      view->deleteLater();
      return;
    }
    dialog_->GraphViewShown();
  });
  // Closing either view closes both, again by deferred deletion, since the sender is one of them.
  connect(view, &CGraphViewWnd::Closed, dialog_, [this] {
    // Both views go; the dialog gets its controls back.
    for (auto& other : graphViews_)
      if (other) other->deleteLater();
    dialog_->GraphViewClosed();
  });
  // Comes after the connections, so a result reported from within Show is not missed.
  view->Show(number == 1 ? QStringLiteral("Graph of first stream") : QStringLiteral("Graph of second stream"),
             &dialog_->Session());
}
