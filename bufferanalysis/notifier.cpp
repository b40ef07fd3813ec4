/*
 * Keeps one notifier for the whole library behind a mutex and passes messages to it.
 */
#include "bufferanalysis/notifier.h"

#include <cstdio>
#include <mutex>

namespace vessrin {
namespace {

std::mutex& NotifierLock() {
  static std::mutex lock;
  return lock;
}

Notifier& Current() {
  static Notifier notifier;
  return notifier;
}

}  // namespace

void SetNotifier(Notifier notifier) {
  std::lock_guard lock(NotifierLock());
  Current() = std::move(notifier);
}

void Notify(const char* text, const char* caption) {
  // The notifier is called on a copy after the lock is released, so it can itself call Notify or
  // SetNotifier without deadlock.
  Notifier notifier;
  {
    std::lock_guard lock(NotifierLock());
    notifier = Current();
  }
  if (notifier) notifier(text, caption);
  else std::fprintf(stderr, "%s: %s\n", caption, text);
}

Notifier CurrentNotifier() {
  // Looks the notifier up at each call, so a later SetNotifier still takes effect.
  return [](const char* text, const char* caption) { Notify(text, caption); };
}

}  // namespace vessrin
