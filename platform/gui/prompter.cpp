#include "platform/gui/prompter.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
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

namespace {

// An open dialog that gives a name typed without an extension the default
// one only when no file has the name as typed: an existing "name" opens as
// it is, "name" opens "name.mpg" when only that exists.
class OpenDialogWithSuffix : public QFileDialog {
 public:
  OpenDialogWithSuffix(QWidget* parent, const QString& title, const QString& filter, const QString& suffix)
      : QFileDialog(parent, title, QString(), filter), suffix_(suffix) {
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    setDefaultSuffix(suffix);
  }

  void accept() override {
    // The widget dialog's name field; a native dialog keeps its own rule.
    if (const auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
      const QString typed = name->text().trimmed();
      const bool asTyped = !typed.isEmpty() && QFileInfo(QDir(directory()).absoluteFilePath(typed)).isFile();
      setDefaultSuffix(asTyped ? QString() : suffix_);
    }
    QFileDialog::accept();
  }

 private:
  QString suffix_;
};

}  // namespace

QString QtPrompter::AskOpenFileTitled(QWidget* parent, const QString& filter, const QString& title,
                                      const QString& defaultSuffix) {
  // The dialog object, not the static function: only it adds the suffix.
  OpenDialogWithSuffix dialog(parent, title, filter, defaultSuffix);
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

namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kError: return QMessageBox::Critical;
    case MessageIcon::kWarning: return QMessageBox::Warning;
    case MessageIcon::kInformation: return QMessageBox::Information;
    case MessageIcon::kNone: break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

void QtPrompter::Message(QWidget* parent, const QString& text, const QString& caption, MessageIcon icon) {
  QMessageBox box(BoxIcon(icon), caption, text, QMessageBox::Ok, parent);
  box.exec();
}

bool QtPrompter::AskYesNo(QWidget* parent, const QString& text, const QString& caption) {
  return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::optional<COLORREF> QtPrompter::AskColor(QWidget* parent, COLORREF initial) {
  const QColor chosen = QColorDialog::getColor(ToQColor(initial), parent);
  if (!chosen.isValid()) return std::nullopt;
  return ToColorRef(chosen);
}
