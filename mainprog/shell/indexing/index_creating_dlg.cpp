/*
 * Runs one index-building job behind a dialog. Begin makes, opens and starts the job, and from
 * then on a timer calls Tick, which polls the job and refreshes the fields. A finished poll, a
 * button or a refused start leads to End, which takes effect once; the destructor answers by
 * itself when nothing has ended the dialog. ended_ ties these together: 0 while unfinished, then
 * the result that Run returns and the signal carries.
 */
#include "mainprog/shell/indexing/index_creating_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "mainprog/backend/indexing/index_builder_client.h"
#include "mainprog/backend/statistics_texts.h"
#include "platform/gui/control_id.h"
#include "platform/gui/prompter.h"

using gui::Named;

CDlgIndexCreating::CDlgIndexCreating(std::string mediaFile, std::string indexFile, int32_t jobKind,
                                     intptr_t ownerValue, Prompter* prompter, JobFactory makeJob, QWidget* parent)
    : QDialog(parent),
      mediaFile_(std::move(mediaFile)),
      indexFile_(std::move(indexFile)),
      jobKind_(jobKind),
      ownerValue_(ownerValue),
      prompter_(prompter),
      notifier_(prompter, this),
      makeJob_(std::move(makeJob)) {
  setObjectName(QStringLiteral("id_135"));
  setWindowTitle(QStringLiteral("Index Creating..."));
  CreateControls();
  timer_.setInterval(kTickMs);
  connect(&timer_, &QTimer::timeout, this, &CDlgIndexCreating::Tick);
}

CDlgIndexCreating::~CDlgIndexCreating() {
  // Whoever waits for the answer gets one: an unfinished job is cancelled.
  if (!ended_) {
    timer_.stop();
    job_.reset();
    ended_ = IDCANCEL;
    emit ended(IDCANCEL);
  }
}

void CDlgIndexCreating::CreateControls() {
  auto readOnly = [this](int id) {
    auto* edit = Named(new QLineEdit(this), id);
    edit->setReadOnly(true);
    return edit;
  };
  mediaEdit_ = readOnly(1022);
  mediaEdit_->setMinimumWidth(360);
  typeEdit_ = readOnly(1023);
  streamsEdit_ = readOnly(1024);
  framesEdit_ = readOnly(1025);
  progress_ = Named(new QProgressBar(this), 1021);
  progress_->setRange(0, 100);
  progress_->setValue(0);

  auto* fields = new QFormLayout;
  fields->addRow(mediaEdit_);
  fields->addRow(QStringLiteral("Type"), typeEdit_);
  fields->addRow(QStringLiteral("Number of video streams"), streamsEdit_);
  fields->addRow(QStringLiteral("Number of frames"), framesEdit_);

  auto* buttons = new QDialogButtonBox(this);
  Named(buttons->addButton(QDialogButtonBox::Cancel), 2);
  connect(buttons, &QDialogButtonBox::rejected, this, &CDlgIndexCreating::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(progress_);
  layout->addWidget(buttons);
}

bool CDlgIndexCreating::Begin() {
  job_.reset();
  if (jobKind_ == kJobIndexBuilder) {
    std::unique_ptr<CIndexTask> job;
    if (makeJob_) {
      job = makeJob_(ownerValue_);
    } else {
      // The builder client's own messages (it could not start) go through
      // the same prompter.
      job = std::make_unique<CIndexBuilderClient>(&notifier_, ownerValue_);
    }
    // Only S_OK keeps the job. S_FALSE is a success code too, but here it counts as a refusal: the
    // local pointer deletes the job and job_ stays null.
    if (job && job->Open(mediaFile_) == S_OK) {
      job_ = std::move(job);
      mediaEdit_->setText(QString::fromStdString(job_->MediaFile()));
      typeEdit_->setText(QString::fromStdString(job_->StreamType()));
    }
  }
  // Without a job the caller finds out from the index file itself.
  if (!job_) {
    End(IDOK);
    return false;
  }
  if (FAILED(job_->SetIndexFile(indexFile_))) {
    prompter_->Message(this, QStringLiteral("Unable to open the output file."), QStringLiteral("Error"),
                       MessageIcon::kError);
    End(IDCANCEL);
    return false;
  }
  if (FAILED(job_->Start())) {
    End(IDCANCEL);
    return false;
  }
  timer_.start();
  return true;
}

int CDlgIndexCreating::Run() {
  // End ignores a second call, so after a Begin that has already ended, exec() would show a dialog
  // that accept and reject could no longer close.
  if (!Begin()) return ended_;
  exec();
  return ended_;
}

void CDlgIndexCreating::Tick() {
  if (!job_) return;
  IndexProgress p;
  const HRESULT state = job_->GetProgress(&p);
  // The sign carries the state: negative is a failure, 0 is still building, positive is complete.
  // The counts in p are shown only for 0.
  if (state < 0) {
    // The build ended without completing: waiting longer shows nothing new.
    reject();
    return;
  }
  if (state != 0) {
    accept();
    return;
  }
  // QProgressBar ignores a value outside its range, so a percentage of 103 is clamped to 100
  // instead of leaving the bar where it was.
  progress_->setValue(std::clamp(p.percent, 0, 100));
  framesEdit_->setText(QString::fromStdString(FormatGroupedInt(p.accessUnits)));
  streamsEdit_->setText(QString::fromStdString(FormatGroupedInt(p.streamsDetected)));
}

void CDlgIndexCreating::End(int result) {
  if (ended_) return;
  timer_.stop();
  // Deleting the job releases the builder; Cancel is not called.
  job_.reset();
  // Set before done() and the signal, so that a slot reading Ended() sees the result and a nested
  // accept or reject stops at the check above.
  ended_ = result;
  done(result);
  emit ended(result);
}
