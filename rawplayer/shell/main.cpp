// Qorv, the raw YUV player and comparer: the main dialog runs until it is
// closed; the one file named on the command line opens when it shows.

#include <QApplication>
#include <QStringList>

#include "rawplayer/shell/main_dlg.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Qorv"));
  QApplication::setOrganizationName(QStringLiteral("Veloran"));
  // The picture windows and the inspector stay usable: the dialog is not
  // modal, and the program ends when it closes.
  QApplication::setQuitOnLastWindowClosed(false);
  const QStringList arguments = QApplication::arguments();
  CQorvDlg dialog(arguments.size() > 1 ? arguments.at(1) : QString());
  QObject::connect(&dialog, &QDialog::finished, &app, &QApplication::quit);
  dialog.show();
  return app.exec();
}
