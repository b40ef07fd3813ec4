#include "qualitycmp/shell/maindlg/qt_session_prompter.h"

#include <QSemaphore>
#include <QThread>
#include <memory>

namespace {

// The caption of the program's message boxes.
const QString kCaption = QStringLiteral("Sablemere");

}  // namespace

QtSessionPrompter::QtSessionPrompter(Prompter* prompter, QObject* parent) : QObject(parent), prompter_(prompter) {}

void QtSessionPrompter::OnWindowThread(const std::function<void()>& ask) {
  if (closed_) return;
  if (QThread::currentThread() == thread()) {
    ask();
    return;
  }
  // The semaphore outlives this call when it gives up on a closed program.
  auto done = std::make_shared<QSemaphore>();
  QMetaObject::invokeMethod(
      this,
      [this, ask, done] {
        if (!closed_) ask();
        done->release();
      },
      Qt::QueuedConnection);
  while (!done->tryAcquire(1, 50))
    if (closed_) return;
}

void QtSessionPrompter::Message(const std::string& text) {
  // Copies only: a closing program may stop waiting while the box is up.
  OnWindowThread([this, t = QString::fromStdString(text)] {
    prompter_->Message(window_, t, kCaption, MessageIcon::kError);
  });
}

void QtSessionPrompter::CaptionedMessage(const std::string& text, const std::string& caption) {
  OnWindowThread([this, t = QString::fromStdString(text), c = QString::fromStdString(caption)] {
    prompter_->Message(window_, t, c, MessageIcon::kInformation);
  });
}

bool QtSessionPrompter::AskYesNo(const std::string& text) {
  // The waiting side reads the answer only after the window thread set it.
  auto yes = std::make_shared<std::atomic<bool>>(false);
  OnWindowThread([this, yes, t = QString::fromStdString(text)] { *yes = prompter_->AskYesNo(window_, t, kCaption); });
  return *yes;
}

bool QtSessionPrompter::AskRawParameters(RawParameters* parameters) {
  if (!rawAsker_) return false;
  auto accepted = std::make_shared<std::atomic<bool>>(false);
  auto answer = std::make_shared<RawParameters>(*parameters);
  OnWindowThread([this, accepted, answer] { *accepted = rawAsker_(window_, answer.get()); });
  if (!*accepted) return false;
  *parameters = *answer;
  return true;
}

void QtSessionPrompter::ShowSettingsDialog() {
  if (showSettings_) OnWindowThread(showSettings_);
}

void QtSessionPrompter::SetCaption(const std::string& caption) {
  if (!setCaption_ || closed_) return;
  // The caption is only shown: nothing to wait for.
  QMetaObject::invokeMethod(
      this, [this, text = QString::fromStdString(caption)] { setCaption_(text); }, Qt::QueuedConnection);
}
