/*
 * Shows the file and message dialogs through Qt; both calls block, and a cancelled file choice
 * returns an empty string.
 */
#include "analyser/shell/prompter.h"

#include <QFileDialog>
#include <QMessageBox>

QString QtPrompter::AskOpenFile(QWidget* parent, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

void QtPrompter::Message(QWidget* parent, const QString& text, const QString& caption) {
  QMessageBox::warning(parent, caption, text, QMessageBox::Ok);
}
