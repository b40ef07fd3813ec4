#pragma once
// Turning the user interface's event loop in tests that wait for the engine.

#include <QCoreApplication>
#include <QElapsedTimer>

namespace pelisk_test {

// Turns the event loop until `done` or the time is up; false when it is up.
template <class Done>
bool Spin(Done done, int limitMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Objects deleted later go as the event loop would let them go, which
    // processEvents alone does not.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

// Turns it for `ms` whatever happens.
inline void SpinFor(int ms) {
  Spin([] { return false; }, ms);
}

}  // namespace pelisk_test
