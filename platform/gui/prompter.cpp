#include "platform/gui/prompter.h"

#include <QFileDialog>
#include <QMessageBox>

bool Prompter::AskYesNo(QWidget*, const QString&, const QString&) { return false; }

QString QtPrompter::AskOpenFile(QWidget* parent, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

QString QtPrompter::AskSaveFile(QWidget* parent, const QString& filter, const QString& defaultSuffix) {
  // The dialog object, not the static function: only it adds the suffix.
  QFileDialog dialog(parent, QString(), QString(), filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(defaultSuffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

void QtPrompter::Message(QWidget* parent, const QString& text, const QString& caption) {
  QMessageBox::warning(parent, caption, text, QMessageBox::Ok);
}

bool QtPrompter::AskYesNo(QWidget* parent, const QString& text, const QString& caption) {
  return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}
