#include "analyser/shell/save_dlg.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "analyser/shell/control_id.h"
#include "analyser/shell/prompter.h"

CSaveDlg::CSaveDlg(const QString& path, SaveContents contents, const CElementStore* store, Prompter* prompter,
                   QWidget* parent)
    : QDialog(parent), contents_(std::move(contents)), store_(store), prompter_(prompter) {
  setObjectName(QStringLiteral("id_164"));
  setWindowTitle(QStringLiteral("Save"));

  auto* fileGroup = new QGroupBox(QStringLiteral("FileName"), this);
  path_ = Named(new QLineEdit(path, fileGroup), 1036);
  path_->setReadOnly(true);
  path_->setMinimumWidth(320);
  browse_ = Named(new QPushButton(QStringLiteral("..."), fileGroup), 1041);
  browse_->setAutoDefault(false);
  browse_->setFixedWidth(30);
  auto* file = new QHBoxLayout(fileGroup);
  file->addWidget(path_, 1);
  file->addWidget(browse_);

  auto* saveGroup = new QGroupBox(QStringLiteral("Save"), this);
  streamInfo_ = Named(new QCheckBox(QStringLiteral("Stream info"), saveGroup), 1028);
  programTree_ = Named(new QCheckBox(QStringLiteral("Program tree"), saveGroup), 1029);
  visiblePackets_ = Named(new QCheckBox(QStringLiteral("Visible packets"), saveGroup), 1027);
  report_ = Named(new QCheckBox(QStringLiteral("Report"), saveGroup), 1030);
  const SaveSections defaults;
  streamInfo_->setChecked(defaults.streamInfo);
  programTree_->setChecked(defaults.programTree);
  visiblePackets_->setChecked(defaults.visiblePackets);
  report_->setChecked(defaults.report);
  auto* boxes = new QVBoxLayout(saveGroup);
  for (QCheckBox* box : {streamInfo_, programTree_, visiblePackets_, report_}) boxes->addWidget(box);

  ok_ = Named(new QPushButton(QStringLiteral("OK"), this), 3);
  cancel_ = Named(new QPushButton(QStringLiteral("Cancel"), this), 2);
  ok_->setDefault(true);
  cancel_->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fileGroup);
  layout->addWidget(saveGroup);
  layout->addLayout(buttons);

  connect(browse_, &QPushButton::clicked, this, &CSaveDlg::OnBrowse);
  connect(ok_, &QPushButton::clicked, this, &CSaveDlg::accept);
  connect(cancel_, &QPushButton::clicked, this, &CSaveDlg::reject);
}

QString CSaveDlg::Path() const { return path_->text(); }

SaveSections CSaveDlg::Sections() const {
  SaveSections s;
  s.streamInfo = streamInfo_->isChecked();
  s.programTree = programTree_->isChecked();
  s.visiblePackets = visiblePackets_->isChecked();
  s.report = report_->isChecked();
  return s;
}

void CSaveDlg::OnBrowse() {
  const QString chosen = prompter_->AskSaveFile(this, QStringLiteral("Text file (*.txt)"), QStringLiteral("txt"));
  if (!chosen.isEmpty()) path_->setText(chosen);
}

void CSaveDlg::accept() {
  const SaveSections sections = Sections();
  const auto text = [&] { return StreamSaveText(sections, contents_, *store_); };
  if (!WriteTextFile(QFile::encodeName(Path()).toStdString(), text)) {
    prompter_->Message(this, QStringLiteral("Can't save file!"), QCoreApplication::applicationName());
    return;
  }
  QDialog::accept();
}
