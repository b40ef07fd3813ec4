#pragma once
// The dialogs over a real session with the built plug-ins and a private
// registry, their main dialog played by a host that records what it is
// asked, and a prompter that answers from a script.

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <QTest>
#include <QTimer>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/prompter.h"
#include "qualitycmp/core/sablemere_session.h"
#include "qualitycmp/core/tests/session_fixture.h"
#include "qualitycmp/shell/dialogs/sablemere_host.h"
#include "tests/support/temp_dir.h"

namespace dialogs_test {

class ScriptedPrompter final : public Prompter {
 public:
  QString AskOpenFile(QWidget*, const QString& filter) override {
    filters.push_back(filter);
    return Next();
  }
  QString AskSaveFile(QWidget*, const QString& filter, const QString& defaultSuffix, const QString&,
                      const QString&) override {
    filters.push_back(filter);
    suffixes.push_back(defaultSuffix);
    return Next();
  }
  void Message(QWidget*, const QString& text, const QString& caption, MessageIcon icon) override {
    messages.emplace_back(text, caption);
    icons.push_back(icon);
  }

  std::deque<QString> answers;  // file answers in turn; empty: the user cancels
  std::vector<QString> filters;
  std::vector<QString> suffixes;
  std::vector<std::pair<QString, QString>> messages;
  std::vector<MessageIcon> icons;  // of each message

 private:
  QString Next() {
    if (answers.empty()) return QString();
    QString answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

class RecordingHost final : public SablemereHost {
 public:
  // The plug-ins built beside the programs.
  RecordingHost();

  SablemereSession* Session() override { return &session_; }
  std::string PluginFolder() const override { return pluginFolder; }
  int VisualisationMode() const override { return visualisation; }
  void SetVisualisationMode(int mode) override {
    visualisation = mode;
    session_.SetVisualisation(mode);
  }
  void ShowGraphView(int number) override { graphViews.push_back(number); }
  void SetPathFolder(int number, const std::string& path) override {
    (number == 1 ? firstPathFolder : secondPathFolder) = path;
  }

  session_test::RecordingPrompter sessionPrompter;
  std::string pluginFolder;
  int visualisation = SablemereSession::kSubtraction;
  std::vector<int> graphViews;
  std::string firstPathFolder, secondPathFolder;

 private:
  MetricPluginHost plugins_;  // before the session, which uses it
  SablemereSession session_;
};

// A stored settings value; "<none>" when missing, "<no key>" without the key.
std::string StoredValue(const char* name);

template <class W>
W* Control(QWidget* dialog, int id) {
  W* control = dialog->findChild<W*>(QStringLiteral("id_%1").arg(id));
  EXPECT_NE(control, nullptr) << "control " << id;
  return control;
}

// Runs queued events until `done` holds or `seconds` pass.
template <class Done>
bool ProcessUntil(Done done, int seconds = 60) {
  for (int k = 0; k < seconds * 200 && !done(); ++k) QTest::qWait(5);
  return done();
}

// Once a modal dialog of type D is up (it runs its own event loop), `act`
// runs on it; polls for at most `seconds`.
template <class D, class Act>
void WhenModal(Act act, int seconds = 30) {
  auto* timer = new QTimer;
  auto left = std::make_shared<int>(seconds * 100);
  QObject::connect(timer, &QTimer::timeout, [timer, act, left] {
    auto* dialog = dynamic_cast<D*>(QApplication::activeModalWidget());
    if (!dialog && --*left > 0) return;
    timer->stop();
    timer->deleteLater();
    if (dialog) act(dialog);
  });
  timer->start(10);
}

}  // namespace dialogs_test
