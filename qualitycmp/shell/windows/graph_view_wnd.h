#pragma once
// The graph view of a source: the outside graph viewer is handed the
// source's filter graph on the session's thread, and the window shows what
// it describes (filters, pins, media types, connections). Closing it tells
// the dialog, with the view's number.

#include <QPointer>
#include <QWidget>
#include <string>

#include "platform/com/hresult.h"

class QPlainTextEdit;
class SablemereSession;
struct IGraphBuilder;

// Hands `graph` to the outside graph viewer attached to `window` and reads
// back its description; the viewer's or its creation's failure otherwise.
HRESULT DescribeInGraphViewer(IGraphBuilder* graph, uintptr_t window, std::string* text);

class CGraphViewWnd : public QWidget {
  Q_OBJECT

 public:
  // `number`: 1 for the first source's graph, 2 for the second's.
  explicit CGraphViewWnd(int number);

  // Describes the source's graph on the session's thread; then the window
  // shows it at (200, 200·number), 800 × 250, and Shown tells the result.
  // A failed description leaves the window hidden.
  void Show(const QString& title, SablemereSession* session);

  int Number() const { return number_; }
  QString Text() const;

 signals:
  void Shown(HRESULT hr);
  // The user closed the view (the dialog's WM_USER+10); it deletes itself.
  void Closed(int number);
  // Alt+1 … Alt+4 (the dialog's WM_USER+3 … +6).
  void SystemDigit(int digit);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Described(HRESULT hr, const QString& text);

  const int number_;
  QPlainTextEdit* text_;
};
