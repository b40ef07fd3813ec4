// Tanvore, the syntax analyser: one main window; the program ends when it
// closes. The one file named on the command line opens once it has shown.

#include <QApplication>
#include <QStringList>

#include "analyser/shell/analyzer_dlg.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tanvore"));
  QApplication::setOrganizationName(QStringLiteral("Veloran"));

  const QStringList arguments = QApplication::arguments();
  CAnalyzerDlg dialog(arguments.size() > 1 ? arguments.at(1) : QString());
  dialog.show();
  return app.exec();
}
