#include "rawplayer/shell/par_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/gui/control_id.h"
#include <QPushButton>

CDlgPar::CDlgPar(ViewerSettings* settings, QWidget* parent) : QDialog(parent), settings_(settings) {
  gui::Named(this, 131);
  setWindowTitle(QStringLiteral("parameters..."));
  format_ = gui::Named(new QComboBox(this), 1019);
  format_->addItems({QStringLiteral("IYUV"), QStringLiteral("YV12"), QStringLiteral("YV16"), QStringLiteral("UYVY")});
  format_->setCurrentIndex(settings->initialFileMode - 1);
  width_ = gui::Named(new QLineEdit(QString::number(settings->initialWidth), this), 1021);
  height_ = gui::Named(new QLineEdit(QString::number(settings->initialHeight), this), 1020);
  rate_ = gui::Named(new QLineEdit(QString::number(settings->initialRate), this), 1006);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  gui::Named(buttons->button(QDialogButtonBox::Ok), 1);
  gui::Named(buttons->button(QDialogButtonBox::Cancel), 2);
  connect(buttons, &QDialogButtonBox::accepted, this, &CDlgPar::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CDlgPar::reject);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("format:"), format_);
  form->addRow(QStringLiteral("width:"), width_);
  form->addRow(QStringLiteral("height:"), height_);
  form->addRow(QStringLiteral("rate:"), rate_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

void CDlgPar::accept() {
  // No range check here: opening the file refuses a geometry it cannot play.
  settings_->initialWidth = width_->text().toInt();
  settings_->initialHeight = height_->text().toInt();
  settings_->initialRate = rate_->text().toInt();
  settings_->initialFileMode = format_->currentIndex() + 1;
  QDialog::accept();
}
