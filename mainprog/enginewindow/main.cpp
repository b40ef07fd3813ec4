// The bare test window over Pelisk's engine: `pelisk-engine FILE` opens a
// media or index file, shows its pictures in the video window and steps
// through them. `--overlay NAME` (repeated) switches overlays on;
// `--frame N --save FILE` saves display picture N as shown, then quits.

#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>

#include "mainprog/backend/qt/engine_bridge.h"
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
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The media or index file to open."));
  const QCommandLineOption overlay(QStringLiteral("overlay"),
                                   QStringLiteral("Shows an overlay: quantiser, sizes, slices, types, partitions, "
                                                  "vectors or refs."),
                                   QStringLiteral("name"));
  const QCommandLineOption frame(QStringLiteral("frame"), QStringLiteral("Goes to this display number."),
                                 QStringLiteral("number"));
  const QCommandLineOption save(QStringLiteral("save"),
                                QStringLiteral("Saves the picture shown at --frame as a bitmap, then quits."),
                                QStringLiteral("file"));
  parser.addOptions({overlay, frame, save});
  parser.process(app);
  for (const QString& name : parser.values(overlay))
    if (!window.ShowOverlay(name)) parser.showHelp(1);
  bool frameGiven = false;
  const int target = parser.value(frame).toInt(&frameGiven);
  if (parser.isSet(frame) && (!frameGiven || target < 0)) parser.showHelp(1);
  if (parser.isSet(save) && !frameGiven) parser.showHelp(1);
  EngineBridge& bridge = window.Bridge();
  if (frameGiven) {
    QObject::connect(&bridge, &EngineBridge::opened, &window, [&bridge, target](qint32 result, qint32) {
      if (SUCCEEDED(result)) bridge.GoToFrame(bridge.Navigator().FrameIndexFromSample(target), true);
    });
  }
  if (parser.isSet(save)) {
    const std::string file = parser.value(save).toStdString();
    // The first answer after opening is the go to the frame asked for.
    QObject::connect(&bridge, &EngineBridge::opened, &window, [&bridge](qint32 result, qint32) {
      if (FAILED(result)) QApplication::exit(1);
    });
    QObject::connect(&bridge, &EngineBridge::positioned, &window, [&bridge, file](qint32 result, qint32) {
      bridge.SavePicture(file);
      bridge.Flush();
      QApplication::exit(SUCCEEDED(result) ? 0 : 1);
    });
  }
  if (!parser.positionalArguments().isEmpty()) window.OpenFile(parser.positionalArguments().at(0).toStdString());
  return app.exec();
}
