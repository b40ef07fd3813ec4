#pragma once
// CDlgProgress: a modeless window with one line of text and a percentage
// bar, shown while the navigator builds its frame list and maps.
// ProgressDialogSink is the navigator's progress display: called from the
// engine thread, it shows, moves and closes the window on the user
// interface's thread.

#include <QDialog>
#include <QPointer>
#include <string>

#include "mainprog/backend/navigator_ports.h"

class QLabel;
class QProgressBar;

class CDlgProgress : public QDialog {
  Q_OBJECT

 public:
  explicit CDlgProgress(QWidget* parent = nullptr);
  void SetPos(int percent);
  // The caption changes too when it is not empty.
  void SetTexts(const QString& text, const QString& caption);

 private:
  QLabel* text_;         // 1072
  QProgressBar* bar_;    // 1071
};

class ProgressDialogSink final : public QObject, public ProgressSink {
  Q_OBJECT

 public:
  // Lives on the user interface's thread; the window's owner is `parent`.
  explicit ProgressDialogSink(QWidget* parent = nullptr);
  ~ProgressDialogSink() override;

  // Any thread.
  void Begin(const std::string& text, const std::string& caption) override;
  void SetPos(int percent) override;
  void End() override;

  // The window while one is shown (user interface's thread).
  CDlgProgress* Dialog() const { return dialog_; }

 private:
  QWidget* owner_;
  QPointer<CDlgProgress> dialog_;
};
