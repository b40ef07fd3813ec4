/*
 * Runs the settings, task-list and raw-parameters dialogs modally over the main dialog. The first
 * two get a MainDialogHost that lives on the stack for that one run and reaches the main dialog's
 * widgets by object name. It drives them as the user would, so the main dialog's own handlers do
 * the work.
 */
#include "qualitycmp/shell/maindlg/sablemere_dialog_set.h"

#include <QComboBox>
#include <QPushButton>

#include "qualitycmp/shell/dialogs/rutabaga_set.h"
#include "qualitycmp/shell/dialogs/settings_dlg.h"
#include "qualitycmp/shell/dialogs/task_list_dlg.h"

MainDialogHost::MainDialogHost(CSablemereDlg* dialog, std::string pluginFolder)
    : dialog_(dialog), pluginFolder_(std::move(pluginFolder)) {}

QComboBox* MainDialogHost::VisualisationCombo() const {
  return dialog_->findChild<QComboBox*>(QStringLiteral("id_1011"));
}

int MainDialogHost::VisualisationMode() const { return VisualisationCombo()->currentIndex(); }

void MainDialogHost::SetVisualisationMode(int mode) {
  // The combo's own handler runs on the change.
  VisualisationCombo()->setCurrentIndex(mode);
}

void MainDialogHost::ShowGraphView(int number) {
  // Exactly what the dialog's own graph button does.
  if (auto* button = dialog_->findChild<QPushButton*>(QStringLiteral("id_%1").arg(number == 1 ? 1004 : 1019)))
    button->click();
}

void MainDialogHost::SetPathFolder(int number, const std::string& path) {
  dialog_->SetPathFolder(number, QString::fromStdString(path));
}

void AddSablemereDialogs(SablemereDialogs* dialogs, const std::string& pluginFolder, Prompter* prompter) {
  // The folder is captured by value, since the function is called long after this one has
  // returned.
  dialogs->settings = [pluginFolder](QWidget* parent) {
    auto* main = qobject_cast<CSablemereDlg*>(parent);
    // A parent that is not the main dialog gives the same answer as a cancelled dialog.
    if (!main) return false;
    MainDialogHost host(main, pluginFolder);
    // The media type only changes while no first source is open, from the
    // button and the menu alike.
    CSettingsDlg dialog(&host, main->Session().State().file1.empty(), parent);
    return dialog.exec() == QDialog::Accepted;
  };
  dialogs->taskList = [pluginFolder, prompter](QWidget* parent) {
    auto* main = qobject_cast<CSablemereDlg*>(parent);
    if (!main) return;
    MainDialogHost host(main, pluginFolder);
    CTaskListDlg dialog(&host, prompter, parent);
    dialog.exec();
  };
}

bool AskRawParameters(QWidget* parent, RawParameters* parameters) {
  // QtSessionPrompter passes its own copy and takes it over only on true, so edits in a cancelled
  // dialog never reach the session.
  CRutabagaSet dialog(parameters, parent);
  return dialog.exec() == QDialog::Accepted;
}
