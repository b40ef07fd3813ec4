// The bare test window over Pelisk's engine: `pelisk-engine FILE` opens a
// media or index file, shows its pictures in the video window and steps
// through them. `--overlay NAME` (repeated) switches overlays on;
// `--frame N --save FILE` saves display picture N as shown, then quits:
// with 0 when the file was written, kNotOpened, kNotReached or kNotSaved
// (with a line on stderr) when it was not.

#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "mainprog/backend/qt/engine_bridge.h"
#include "mainprog/enginewindow/engine_test_window.h"
#include "mainprog/shell/maindlg/main_dialog_files.h"
#include "mainprog/shell/mainwnd/class_components.h"
#include "platform/dshow/registration.h"
#include "platform/gui/prompter.h"

namespace {

// Exit statuses of a --save run (a wrong command line gives 1).
constexpr int kNotOpened = 2;
constexpr int kNotReached = 3;
constexpr int kNotSaved = 4;

void Fail(int status, const QString& line) {
  std::fprintf(stderr, "pelisk-engine: %s\n", line.toLocal8Bit().constData());
  QApplication::exit(status);
}

// A wrong command line: why on stderr, the usage on stdout, status 1.
[[noreturn]] void WrongCommandLine(QCommandLineParser& parser, const QString& reason) {
  std::fprintf(stderr, "pelisk-engine: %s\n", reason.toLocal8Bit().constData());
  parser.showHelp(1);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Pelisk engine"));
  QApplication::setOrganizationName(QStringLiteral("Veloran"));

  // The graph, the file source and the clock, by class id.
  RegisterBuiltinClasses();
  // The AVI splitter and the graph viewer are made by class id alone.
  RegisterClassComponents(QCoreApplication::applicationDirPath().toStdString());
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
    if (!window.ShowOverlay(name))
      WrongCommandLine(parser, QStringLiteral("there is no overlay \"%1\"").arg(name));
  bool frameGiven = false;
  const int target = parser.value(frame).toInt(&frameGiven);
  if (parser.isSet(frame) && (!frameGiven || target < 0))
    WrongCommandLine(parser,
                     QStringLiteral("--frame takes a display number of 0 or more, not \"%1\"").arg(parser.value(frame)));
  if (parser.isSet(save) && !frameGiven) WrongCommandLine(parser, QStringLiteral("--save needs --frame"));
  if (parser.isSet(save) && parser.positionalArguments().isEmpty())
    WrongCommandLine(parser, QStringLiteral("--save needs a file to open"));
  EngineBridge& bridge = window.Bridge();
  if (frameGiven) {
    QObject::connect(&bridge, &EngineBridge::opened, &window, [&bridge, target](qint32 result, qint32) {
      if (FAILED(result)) return;
      // A number no picture has goes nowhere: the navigator answers that
      // the position lies outside the list.
      bridge.GoToFrame(bridge.Navigator().PositionOfNumber(target).value_or(-1), true);
    });
  }
  // What the engine says (why a file is refused, that it is read only in
  // part, why no picture was saved) goes to stderr too: a --save run's
  // window closes at once.
  QObject::connect(&bridge, &EngineBridge::message, &window, [](const QString& text, const QString& caption, int) {
    std::fprintf(stderr, "pelisk-engine: %s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
  });
  if (parser.isSet(save)) {
    const QString file = parser.value(save);
    const QString media = parser.positionalArguments().value(0);
    // Why, in the words the main program's message uses: a refused video
    // format fails with no message from the engine.
    QObject::connect(&bridge, &EngineBridge::opened, &window, [&bridge, media](qint32 result, qint32) {
      if (SUCCEEDED(result)) return;
      std::error_code error;
      const auto size = std::filesystem::file_size(media.toStdString(), error);
      const std::string reason =
          OpenFailureReason(result, error ? -1 : int64_t(size), bridge.Navigator().UndecodedVideoFormat());
      Fail(kNotOpened, QStringLiteral("%1 was not opened (0x%2): %3")
                           .arg(media)
                           .arg(quint32(result), 8, 16, QChar('0'))
                           .arg(QString::fromStdString(reason)));
    });
    // The first answer after opening is the go to the frame asked for;
    // S_FALSE is a picture outside the list, no success.
    QObject::connect(&bridge, &EngineBridge::positioned, &window, [&bridge, file, target](qint32 result, qint32) {
      if (result == S_FALSE) {
        Fail(kNotReached, QStringLiteral("display picture %1 was not reached: the stream has no picture of that "
                                         "number (the last is %2)")
                              .arg(target)
                              .arg(bridge.Navigator().Figures().largestNumber));
        return;
      }
      if (result != S_OK) {
        Fail(kNotReached, QStringLiteral("display picture %1 was not reached (0x%2)")
                              .arg(target)
                              .arg(quint32(result), 8, 16, QChar('0')));
        return;
      }
      bridge.SavePicture(file.toStdString());
    });
    QObject::connect(&bridge, &EngineBridge::pictureSaved, &window, [file](qint32 result) {
      if (FAILED(result))
        Fail(kNotSaved, QStringLiteral("no picture was saved to %1 (0x%2)").arg(file).arg(quint32(result), 8, 16, QChar('0')));
      else
        QApplication::exit(0);
    });
  }
  if (!parser.positionalArguments().isEmpty()) window.OpenFile(parser.positionalArguments().at(0).toStdString());
  return app.exec();
}
