#include "platform/gui/prompter.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

#include "platform/gui/qt_color.h"

bool Prompter::AskYesNo(QWidget*, const QString&, const QString&) { return false; }

std::optional<COLORREF> Prompter::AskColor(QWidget*, COLORREF) { return std::nullopt; }

QString QtPrompter::AskOpenFile(QWidget* parent, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

QString QtPrompter::AskOpenFileFrom(QWidget* parent, const QString& filter, const QString& start) {
  return QFileDialog::getOpenFileName(parent, QString(), start, filter);
}

QString QtPrompter::AskOpenFileTitled(QWidget* parent, const QString& filter, const QString& title,
                                      const QString& defaultSuffix) {
  // The dialog object, not the static function: only it adds the suffix.
  QFileDialog dialog(parent, title, QString(), filter);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(defaultSuffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

QString QtPrompter::AskSaveFile(QWidget* parent, const QString& filter, const QString& defaultSuffix,
                                const QString& initialName, const QString& title) {
  // The dialog object, not the static function: only it adds the suffix.
  // A save dialog takes a new name as readily as an existing one, and
  // asks before it replaces a file.
  QFileDialog dialog(parent, title, QString(), filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  dialog.setDefaultSuffix(defaultSuffix);
  if (!initialName.isEmpty()) dialog.selectFile(initialName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

void QtPrompter::Message(QWidget* parent, const QString& text, const QString& caption) {
  QMessageBox::warning(parent, caption, text, QMessageBox::Ok);
}

bool QtPrompter::AskYesNo(QWidget* parent, const QString& text, const QString& caption) {
  return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::optional<COLORREF> QtPrompter::AskColor(QWidget* parent, COLORREF initial) {
  const QColor chosen = QColorDialog::getColor(ToQColor(initial), parent);
  if (!chosen.isValid()) return std::nullopt;
  return ToColorRef(chosen);
}
