// The bare test window over Pelisk's engine: `pelisk-engine FILE` opens a
// media or index file, shows its pictures in the video window and steps
// through them.

#include <QApplication>
#include <QScreen>
#include <QStringList>

#include "mainprog/enginewindow/engine_test_window.h"
#include "platform/dshow/registration.h"
#include "platform/gui/prompter.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Pelisk engine"));
  QApplication::setOrganizationName(QStringLiteral("Veloran"));

  // The graph, the file source and the clock, by class id.
  RegisterBuiltinClasses();
  AppSettings loaded;
  loaded.Load();
  SettingsStore settings;
  settings.Publish(loaded);
  QtPrompter prompter;
  EngineTestWindow window(&settings, &prompter);
  window.show();
  // The video window opens at the screen's corner: this one keeps out of
  // its way.
  if (const QScreen* screen = window.screen()) {
    const QRect area = screen->availableGeometry();
    window.move(area.right() - window.frameGeometry().width(), area.top());
  }
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() > 1) window.OpenFile(arguments.at(1).toStdString());
  return app.exec();
}
