// Sablemere, the two-source comparison program: `sablemere [file]` opens
// the file as the first source.

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QScreen>
#include <cstdio>

#include "platform/com/module_loader.h"
#include "platform/dshow/registration.h"
#include "platform/gui/prompter.h"
#include "qualitycmp/core/metric_plugins.h"
#include "qualitycmp/core/sablemere_session.h"
#include "qualitycmp/graph/graph_source_opener.h"
#include "qualitycmp/shell/maindlg/component_registration.h"
#include "qualitycmp/shell/maindlg/qt_session_prompter.h"
#include "qualitycmp/shell/maindlg/sablemere_dialog_set.h"
#include "qualitycmp/shell/maindlg/sablemere_dlg.h"
#include "qualitycmp/shell/windows/sablemere_window_set.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Sablemere"));
  QApplication::setOrganizationName(QStringLiteral("Veloran"));
  const QString folder = QCoreApplication::applicationDirPath();
  RegisterBuiltinClasses();
  RegisterUnnamedComponents((folder + QStringLiteral("/dll")).toStdString());
  CoInitialize(nullptr);

  QtPrompter prompter;
  QtSessionPrompter sessionPrompter(&prompter);
  sessionPrompter.SetRawParametersAsker(AskRawParameters);

  // Declared outside the block below, so the plug-ins are still loaded while the session is
  // destroyed at the block's end.
  MetricPluginHost plugins;
  // No window exists yet, so a load message gets a null parent.
  plugins.Load(folder.toStdString(), [&](const std::string& message) {
    prompter.Message(nullptr, QString::fromStdString(message), QStringLiteral("Sablemere"), MessageIcon::kWarning);
  });

  {
    // The windows outlive the sources that draw into them.
    SablemereWindowSet windows(&prompter);
    // Locals are destroyed in reverse order: first the dialog, then the session, then this opener
    // and last the windows, so each one goes before what it was given.
    GraphSourceOpener opener(windows.Surfaces());
    SablemereSession session(&plugins, &sessionPrompter, &opener);
    SablemereDialogs dialogs;
    dialogs.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    AddSablemereDialogs(&dialogs, folder.toStdString(), &prompter);
    CSablemereDlg dialog(&session, &windows, &prompter, dialogs, folder);
    windows.Connect(&dialog, &session);
    sessionPrompter.SetWindow(&dialog);
    // Both callbacks hold the dialog by reference and can only be set once it exists. They stay in
    // the prompter, which lives longer than the dialog; after Close() no new call gets through to
    // them.
    sessionPrompter.SetSettingsDialog([&dialog] { dialog.RunSettings(); });
    sessionPrompter.SetCaptionSetter([&dialog](const QString& caption) { dialog.setWindowTitle(caption); });

    const QStringList args = QApplication::arguments();
    // Entry 0 is the program itself: `sablemere a.avi` gives two entries and opens entry 1, and
    // further arguments are ignored. The path is only stored here; the dialog opens it after its
    // first paint, once the settings are loaded.
    if (args.size() > 1) {
      if (QFileInfo(args.at(1)).isFile())
        dialog.SetCommandLineFile(args.at(1));
      else
        std::fprintf(stderr, "sablemere: no such file: %s\n", args.at(1).toLocal8Bit().constData());
    }
    dialog.show();
    dialog.exec();
    // A question the session still asks is answered at once; the session
    // then ends before the plug-ins it measures with are freed.
    sessionPrompter.Close();
  }
  plugins.Free();
  return 0;
}
