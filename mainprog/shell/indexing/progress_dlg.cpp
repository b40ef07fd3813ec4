/*
 * Shows a progress window on behalf of another thread. ProgressDialogSink hands each call to its
 * own thread through invokeMethod, where Begin makes or reuses the window, SetPos moves the bar
 * and End deletes the window. The QPointer turns null on deletion, so a late SetPos does nothing.
 */
#include "mainprog/shell/indexing/progress_dlg.h"

#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QVBoxLayout>

#include "platform/gui/control_id.h"

using gui::Named;

CDlgProgress::CDlgProgress(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("id_150"));
  text_ = Named(new QLabel(this), 1072);
  text_->setMinimumWidth(280);
  bar_ = Named(new QProgressBar(this), 1071);
  bar_->setRange(0, 100);
  bar_->setValue(0);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addWidget(bar_);
}

void CDlgProgress::SetPos(int percent) { bar_->setValue(percent); }

void CDlgProgress::SetTexts(const QString& text, const QString& caption) {
  text_->setText(text);
  if (!caption.isEmpty()) setWindowTitle(caption);
}

ProgressDialogSink::ProgressDialogSink(QWidget* parent) : QObject(parent), owner_(parent) {}

// The pointer is already null if the owner deleted its child window first, and deleting null does
// nothing.
ProgressDialogSink::~ProgressDialogSink() { delete dialog_.data(); }

void ProgressDialogSink::Begin(const std::string& text, const std::string& caption) {
  // The texts are captured by value because the lambda may run after Begin has returned.
  QMetaObject::invokeMethod(this, [this, text = QString::fromStdString(text), caption = QString::fromStdString(caption)] {
    if (!dialog_) dialog_ = new CDlgProgress(owner_);
    dialog_->SetPos(0);
    dialog_->SetTexts(text, caption);
    dialog_->show();
  });
}

void ProgressDialogSink::SetPos(int percent) {
  QMetaObject::invokeMethod(this, [this, percent] {
    if (dialog_) dialog_->SetPos(percent);
  });
}

void ProgressDialogSink::End() {
  QMetaObject::invokeMethod(this, [this] { delete dialog_.data(); });
}
