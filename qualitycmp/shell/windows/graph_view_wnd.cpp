/*
 * Shows the text that a graph viewer gives for one source's graph in a read-only window. Show has
 * the session visit the source and describe its graph there, then sends the result through the
 * application's event queue to Described, which fills and shows the window on success and emits
 * Shown in either case. The session's side touches no widget: it holds the native window handle
 * and a guarded pointer that turns null if the window is deleted first.
 */
#include "qualitycmp/shell/windows/graph_view_wnd.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "outside/graphview/graph_viewer_interfaces.h"
#include "platform/com/com_ptr.h"
#include "platform/com/module_loader.h"
#include "qualitycmp/core/sablemere_session.h"
#include "qualitycmp/graph/source_graph.h"
#include "qualitycmp/shell/maindlg/sablemere_icons.h"

namespace {

// The icon id the viewer is handed, as the program always did.
constexpr int32_t kViewerIcon = 203;

}  // namespace

// Each step runs only if the one before succeeded. The first failure is returned and leaves the
// text untouched.
HRESULT DescribeInGraphViewer(IGraphBuilder* graph, uintptr_t window, std::string* text) {
  ComPtr<IGraphViewWindow> viewer;
  HRESULT hr = CoCreateInstance(CLSID_GraphViewWindow, nullptr, CLSCTX_ALL, IGraphViewWindow::iid,
                                viewer.ReleaseAndGetVoidAddress());
  if (FAILED(hr)) return hr;
  ViewerWindowHandle owner = 0;
  hr = viewer->Attach(graph, window, 0, kViewerIcon, &owner);
  if (SUCCEEDED(hr)) hr = viewer->Draw();
  Bstr description;
  if (SUCCEEDED(hr)) hr = viewer->GetGraphText(description.Out());
  if (SUCCEEDED(hr)) *text = description.Utf8();
  return hr;
}

CGraphViewWnd::CGraphViewWnd(int number)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      number_(number),
      text_(new QPlainTextEdit(this)) {
  setWindowIcon(SablemereIcon(SablemereGlyph::kProgram));
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(text_);
  setGeometry(200, 200 * number, 800, 250);
}

QString CGraphViewWnd::Text() const { return text_->toPlainText(); }

void CGraphViewWnd::Show(const QString& title, SablemereSession* session) {
  setWindowTitle(title);
  // The handle is taken here because widget calls belong to the GUI thread.
  const uintptr_t window = winId();
  QPointer<CGraphViewWnd> self(this);
  session->VisitSource(number_, [self, window](PairSource* source) {
    // The cast gives null for no source and for one that is not a CSourceGraph; both end as
    // E_POINTER.
    auto* graph = dynamic_cast<CSourceGraph*>(source);
    std::string text;
    const HRESULT hr = graph ? DescribeInGraphViewer(graph->Graph(), window, &text) : E_POINTER;
    // The call is aimed at the application, as this window may be gone by then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, hr, text = QString::fromStdString(text)] {
          if (self) self->Described(hr, text);
        },
        Qt::QueuedConnection);
  });
}

void CGraphViewWnd::Described(HRESULT hr, const QString& text) {
  if (SUCCEEDED(hr)) {
    text_->setPlainText(text);
    move(200, 200 * number_);
    show();
  }
  emit Shown(hr);
}

void CGraphViewWnd::closeEvent(QCloseEvent* event) {
  event->accept();
  emit Closed(number_);
  // Deletion waits for the event loop, since Qt is still working on this event.
  deleteLater();
}

void CGraphViewWnd::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Alt must be the only modifier; Alt+3 emits 3.
  if (event->modifiers() == Qt::AltModifier && key >= Qt::Key_1 && key <= Qt::Key_4) {
    emit SystemDigit(key - Qt::Key_0);
    return;
  }
  QWidget::keyPressEvent(event);
}
