/*
 * Lets a test play the index job and the message boxes behind the index dialog. A JobScript holds
 * the answers, ScriptedIndexJob gives them through the CIndexTask calls and writes what it was
 * asked into a JobLog, and Factory wraps both for the dialog. The log belongs to the test and must
 * outlive the jobs, since their destructor still writes to it.
 */
#pragma once
// An index job that answers from a script and logs what the dialog did
// with it, and a prompter that records the messages.

#include <QString>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mainprog/backend/indexing/index_task.h"
#include "mainprog/shell/indexing/index_creating_dlg.h"
#include "platform/gui/prompter.h"

namespace indexing_test {

struct JobScript {
  HRESULT open = S_OK;
  HRESULT setIndexFile = S_OK;
  HRESULT start = S_OK;
  // GetProgress's answer at each poll; the last one repeats.
  std::vector<HRESULT> polls = {0};
  IndexProgress progress;
};

struct JobLog {
  int made = 0;
  int polls = 0;
  int cancels = 0;
  bool deleted = false;
  std::string indexFile;
};

class ScriptedIndexJob : public CIndexTask {
 public:
  ScriptedIndexJob(JobScript script, JobLog* log) : script_(std::move(script)), log_(log) { ++log_->made; }
  ~ScriptedIndexJob() override { log_->deleted = true; }
  HRESULT Open(const std::string& mediaFile) override {
    mediaFile_ = mediaFile;
    streamType_ = "MPEG-2 Program Stream";
    return script_.open;
  }
  HRESULT SetIndexFile(const std::string& indexFile) override {
    log_->indexFile = indexFile;
    return script_.setIndexFile;
  }
  HRESULT Start() override { return script_.start; }
  int32_t Cancel() override {
    ++log_->cancels;
    return 0;
  }
  HRESULT GetProgress(IndexProgress* progress) override {
    // With two entries the polls read 0, 1, 1, 1 and so on. The script needs at least one entry,
    // because size() - 1 would wrap on an empty vector. The counter sits in the log, so a second
    // job with the same log goes on where the first stopped.
    const size_t i = std::min(static_cast<size_t>(log_->polls++), script_.polls.size() - 1);
    if (progress) *progress = script_.progress;
    return script_.polls[i];
  }

 private:
  JobScript script_;
  JobLog* log_;
};

// The script is copied into each new job, while the log pointer is shared by them.
inline CDlgIndexCreating::JobFactory Factory(JobScript script, JobLog* log) {
  return [script, log](intptr_t) { return std::make_unique<ScriptedIndexJob>(script, log); };
}

class RecordingPrompter : public Prompter {
 public:
  QString AskOpenFile(QWidget*, const QString&) override { return {}; }
  QString AskSaveFile(QWidget*, const QString&, const QString&, const QString&, const QString&) override { return {}; }
  // Both vectors grow together, so icons[i] belongs to messages[i].
  void Message(QWidget*, const QString& text, const QString& caption, MessageIcon icon) override {
    messages.emplace_back(text, caption);
    icons.push_back(icon);
  }
  std::vector<std::pair<QString, QString>> messages;
  std::vector<MessageIcon> icons;
};

}  // namespace indexing_test
