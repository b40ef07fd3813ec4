// Pelisk, the main analysis program: `pelisk [file]` opens a media or
// index file in the main dialog.

#include <QApplication>

#include "mainprog/backend/qt/engine_bridge.h"
#include "mainprog/enginewindow/engine_views.h"
#include "mainprog/shell/maindlg/temp_index.h"
#include "mainprog/shell/mainwnd/class_components.h"
#include "mainprog/shell/mainwnd/pictures.h"
#include "mainprog/shell/mainwnd/vantopel_dlg.h"
#include "mainprog/shell/mainwnd/window_placement.h"
#include "platform/dshow/registration.h"
#include "platform/gui/prompter.h"

int main(int argc, char** argv) {
  // Must come first: the icons below are pixmaps, which need a running QApplication, and
  // applicationDirPath() needs one too.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Pelisk"));
  QApplication::setOrganizationName(QStringLiteral("Veloran"));
  QApplication::setWindowIcon(ProgramIcon());
  // Classes are registered before the dialog exists, so that they can already be created by id
  // when it first needs them.
  RegisterBuiltinClasses();
  RegisterClassComponents(QCoreApplication::applicationDirPath().toStdString());

  AppSettings settings;
  settings.Load();
  // Temporary indexes of a Pelisk that was killed stay behind otherwise.
  RemoveStaleTempIndexFolders("");
  // The call above covers the system's temporary folder; a custom one is searched as well, which
  // is why the settings are loaded first.
  if (settings.m_bUseCustomTmpDir && !settings.m_strCustomTmpDir.empty())
    RemoveStaleTempIndexFolders(settings.m_strCustomTmpDir);
  // The store, prompter and views are declared before the dialog, which takes pointers to them, so
  // they are destroyed after it.
  SettingsStore store;
  QtPrompter prompter;
  EngineViews views;
  CVantopelDlg dialog(settings, &store, &views, &prompter);
  dialog.show();
  PlaceMainWindows(&dialog, dialog.InfoWindow(), {settings.m_dlgMainPos.x, settings.m_dlgMainPos.y},
                   {settings.m_dlgInfoPos.x, settings.m_dlgInfoPos.y});
  const QStringList args = QApplication::arguments();
  // Argument 0 is the program itself, so the file is argument 1; further arguments are ignored.
  if (args.size() > 1) dialog.OpenMediaFile(args.at(1).toStdString());
  return dialog.exec() == QDialog::Accepted ? 0 : 0;
}
