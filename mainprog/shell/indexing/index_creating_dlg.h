#pragma once
// "Index Creating...": runs an index-building job to its end. It starts the
// job, asks it for its progress every 300 ms, shows the media file, its
// stream type, the video streams and frames found and a progress bar, and
// ends with IDOK when the job is complete, or with IDCANCEL when the user
// cancels, the job cannot start or the job reports that it failed. Ending
// deletes the job, which abandons a build still running.

#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "mainprog/backend/indexing/index_task.h"
#include "mainprog/shell/indexing/prompter_notifier.h"

class Prompter;
class QLineEdit;
class QProgressBar;

class CDlgIndexCreating : public QDialog {
  Q_OBJECT

 public:
  // Makes the job of kind 1 for an owner value.
  using JobFactory = std::function<std::unique_ptr<CIndexTask>(intptr_t ownerValue)>;
  static constexpr int kJobIndexBuilder = 1;
  static constexpr int kTickMs = 300;

  // The prompter shows the messages and outlives the dialog. Without a
  // factory the job is the index builder client.
  CDlgIndexCreating(std::string mediaFile, std::string indexFile, int32_t jobKind, intptr_t ownerValue,
                    Prompter* prompter, JobFactory makeJob = {}, QWidget* parent = nullptr);
  ~CDlgIndexCreating() override;

  // Makes and starts the job. False when the dialog ended already (without
  // a job it ends with IDOK; an index file that cannot be written or a job
  // that does not start end it with IDCANCEL); true when the timer runs.
  bool Begin();
  // Begin, then the modal run: IDOK or IDCANCEL.
  int Run();
  // One look at the job's progress (the timer's work).
  void Tick();

  // IDOK or IDCANCEL once ended, 0 before.
  int Ended() const { return ended_; }
  bool HasJob() const { return job_ != nullptr; }

  // The OK and Cancel paths: stop polling, delete the job, end.
  void accept() override { End(IDOK); }
  void reject() override { End(IDCANCEL); }

 signals:
  void ended(int result);

 private:
  void CreateControls();
  void End(int result);

  std::string mediaFile_;
  std::string indexFile_;
  int32_t jobKind_;
  intptr_t ownerValue_;
  Prompter* prompter_;
  PrompterNotifier notifier_;  // outlives the job, which may use it
  JobFactory makeJob_;
  std::unique_ptr<CIndexTask> job_;
  QTimer timer_;
  int ended_ = 0;

  QLineEdit* mediaEdit_ = nullptr;    // 1022
  QLineEdit* typeEdit_ = nullptr;     // 1023
  QLineEdit* streamsEdit_ = nullptr;  // 1024
  QLineEdit* framesEdit_ = nullptr;   // 1025
  QProgressBar* progress_ = nullptr;  // 1021
};
