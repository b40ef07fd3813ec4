#pragma once
// The session's questions and messages, asked on the session's thread and
// answered by the user on the window thread. The session thread waits for
// the answer; the window thread never waits for the session. Once the
// program closes, a question still open is answered at once with the
// answer that changes nothing.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>

#include "platform/gui/prompter.h"
#include "qualitycmp/core/sablemere_session.h"

class QtSessionPrompter final : public QObject, public SessionPrompter {
  Q_OBJECT

 public:
  // The raw parameters dialog of a first raw source; false when cancelled.
  using RawParametersAsker = std::function<bool(QWidget* parent, RawParameters* parameters)>;

  explicit QtSessionPrompter(Prompter* prompter, QObject* parent = nullptr);

  // The window the message boxes belong to.
  void SetWindow(QWidget* window) { window_ = window; }
  void SetRawParametersAsker(RawParametersAsker asker) { rawAsker_ = std::move(asker); }
  void SetSettingsDialog(std::function<void()> show) { showSettings_ = std::move(show); }
  void SetCaptionSetter(std::function<void(const QString&)> set) { setCaption_ = std::move(set); }
  // From now on every question is answered without asking.
  void Close() { closed_ = true; }

  void Message(const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  bool AskRawParameters(RawParameters* parameters) override;
  void ShowSettingsDialog() override;
  void CaptionedMessage(const std::string& text, const std::string& caption) override;
  void SetCaption(const std::string& caption) override;

 private:
  // Runs `ask` on the window thread and waits for it unless closed.
  void OnWindowThread(const std::function<void()>& ask);

  Prompter* const prompter_;
  QPointer<QWidget> window_;
  RawParametersAsker rawAsker_;
  std::function<void()> showSettings_;
  std::function<void(const QString&)> setCaption_;
  std::atomic<bool> closed_{false};
};
