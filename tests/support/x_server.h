#pragma once
// Driving windows on a real X server in tests: xdotool for the real mouse
// and keys, and the geometry the server has.

#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

namespace x_server {

// Generous: a loaded machine answers late, a waiting test returns at once.
constexpr int kWaitMs = 15000;

// Runs xdotool with the event loop turning; false when it failed or did not
// end in time.
inline bool XdoTool(const QStringList& arguments, QString* output = nullptr) {
  QProcess process;
  process.start(QStringLiteral("xdotool"), arguments);
  if (!process.waitForStarted(kWaitMs)) return false;
  if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kWaitMs)) {
    process.kill();
    process.waitForFinished();
    return false;
  }
  if (output) *output = QString::fromUtf8(process.readAllStandardOutput());
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

inline QString Number(int v) { return QString::number(v); }

// The window's rectangle as the X server has it.
inline QRect ServerGeometry(QWidget* widget) {
  QString out;
  if (!XdoTool({"getwindowgeometry", "--shell", Number(int(widget->winId()))}, &out)) return {};
  auto value = [&](const char* name) {
    const auto m = QRegularExpression(QStringLiteral("%1=(-?\\d+)").arg(QLatin1String(name))).match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
  };
  return {value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
}

inline bool WaitForCorner(QWidget* widget, QPoint corner) {
  return QTest::qWaitFor([&] { return ServerGeometry(widget).topLeft() == corner; }, kWaitMs);
}

// A left drag with the real mouse from `from` to `to` (screen points).
inline bool Drag(QPoint from, QPoint to) {
  return XdoTool({"mousemove", "--sync", Number(from.x()), Number(from.y())}) && XdoTool({"mousedown", "1"}) &&
         XdoTool({"mousemove", "--sync", Number((from.x() + to.x()) / 2), Number((from.y() + to.y()) / 2)}) &&
         XdoTool({"mousemove", "--sync", Number(to.x()), Number(to.y())}) && XdoTool({"mouseup", "1"});
}

}  // namespace x_server
