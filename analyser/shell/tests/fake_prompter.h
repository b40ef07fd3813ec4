#pragma once
// A prompter that answers file questions with a set path and records the
// messages instead of showing them.

#include <QString>
#include <utility>
#include <vector>

#include "analyser/shell/prompter.h"

namespace shell_test {

class FakePrompter : public Prompter {
 public:
  QString AskOpenFile(QWidget*, const QString&) override {
    ++asked;
    return answer;
  }
  QString AskSaveFile(QWidget*, const QString& filter, const QString& defaultSuffix, const QString&,
                      const QString&) override {
    ++askedToSave;
    saveFilter = filter;
    saveSuffix = defaultSuffix;
    return saveAnswer;
  }
  void Message(QWidget*, const QString& text, const QString& caption, MessageIcon icon) override {
    messages.emplace_back(text, caption);
    icons.push_back(icon);
  }

  QString answer;
  QString saveAnswer;
  QString saveFilter;
  QString saveSuffix;
  int askedToSave = 0;
  int asked = 0;
  std::vector<std::pair<QString, QString>> messages;
  std::vector<MessageIcon> icons;  // of each message
};

}  // namespace shell_test
