#pragma once
// Screenshots of shown windows for review: a window is grabbed as the window
// system shows it and saved as PNG into $VELORAN_SHOT_DIR when that is set
// (a plain test run leaves no files behind).

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>

inline QString ShotDirectory() {
  const QString dir = qEnvironmentVariable("VELORAN_SHOT_DIR");
  if (!dir.isEmpty()) QDir().mkpath(dir);
  return dir;
}

// Shows `window`, waits until it is on screen, and saves its frame as
// `name`.png; the saved picture, or a null one when the window never showed.
inline QImage SaveWindowShot(QWidget& window, const QString& name) {
  window.show();
  window.raise();
  if (!QTest::qWaitForWindowExposed(&window)) return {};
  QTest::qWait(100);
  QApplication::processEvents();
  const QImage shot = window.grab().toImage();
  if (const QString dir = ShotDirectory(); !dir.isEmpty())
    shot.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
  return shot;
}
