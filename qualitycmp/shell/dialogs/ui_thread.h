#pragma once
// Answers that the session finds on its own thread come back to the user
// interface through the event loop, and only while the dialog that asked
// still exists.

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <utility>

// Made on the UI thread; the function it returns may be called on any
// thread and runs `f` with the value later on the UI thread, unless
// `receiver` has been deleted in between.
template <class T>
std::function<void(T)> ToUiThread(QObject* receiver, std::function<void(T)> f) {
  // The guard is only ever read on the UI thread; other threads only copy
  // the shared pointer that holds it.
  auto guard = std::make_shared<QPointer<QObject>>(receiver);
  return [guard, f = std::move(f)](T value) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, f, value = std::move(value)] {
          if (!guard->isNull()) f(value);
        },
        Qt::QueuedConnection);
  };
}
