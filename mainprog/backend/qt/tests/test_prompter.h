#pragma once
// A prompter that answers from the test instead of showing a dialog.

#include <QStringList>

#include "platform/gui/prompter.h"

namespace pelisk_test {

class TestPrompter : public Prompter {
 public:
  QString saveAnswer;
  QStringList asked;  // the filters asked with
  QString AskOpenFile(QWidget*, const QString&) override { return {}; }
  QString AskSaveFile(QWidget*, const QString& filter, const QString&, const QString&, const QString&) override {
    asked << filter;
    return saveAnswer;
  }
  void Message(QWidget*, const QString&, const QString&, MessageIcon) override {}
};

}  // namespace pelisk_test
