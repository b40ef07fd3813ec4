#include "qualitycmp/shell/dialogs/rutabaga_set.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "platform/gui/control_id.h"
#include "qualitycmp/core/raw_pair_source.h"
#include "qualitycmp/core/sablemere_settings.h"
#include "qualitycmp/shell/dialogs/ok_cancel_row.h"

namespace {

QLineEdit* DigitsEdit(int value, QWidget* parent) {
  auto* edit = new QLineEdit(QString::number(value), parent);
  // Digits only, and few enough that the number cannot overflow.
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), edit));
  return edit;
}

// A side the renderer takes: even, 2 to 16384.
bool UsableSide(int side) { return side > 0 && side % 2 == 0 && side <= kMaxRawSide; }

}  // namespace

CRutabagaSet::CRutabagaSet(RawParameters* parameters, QWidget* parent) : QDialog(parent), parameters_(parameters) {
  gui::Named(this, 133);
  setWindowTitle(QStringLiteral("Parameters..."));
  SablemereSettings stored;
  LoadSablemereSettings(&stored);
  const int width = stored.rutWidth > 0 ? stored.rutWidth : parameters->width;
  const int height = stored.rutHeight > 0 ? stored.rutHeight : parameters->height;
  width_ = gui::Named(DigitsEdit(width, this), 1000);
  height_ = gui::Named(DigitsEdit(height, this), 1001);
  format_ = gui::Named(new QComboBox(this), 1011);
  format_->addItems({QStringLiteral("YV12"), QStringLiteral("UYVY"), QStringLiteral("YV12 R")});
  format_->setCurrentIndex(parameters->mediaType == "YV12" ? 0 : parameters->mediaType == "UYVY" ? 1 : -1);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Width:"), width_);
  form->addRow(QStringLiteral("Height:"), height_);
  auto* group = new QGroupBox(QStringLiteral("Format:"), this);
  (new QVBoxLayout(group))->addWidget(format_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(group);
  layout->addLayout(OkCancelRow(this, 2));
}

void CRutabagaSet::accept() {
  const int width = width_->text().toInt();
  const int height = height_->text().toInt();
  // A size no source can be opened with keeps the dialog open on that field.
  for (auto [edit, side] : {std::pair{width_, width}, std::pair{height_, height}}) {
    if (UsableSide(side)) continue;
    edit->setFocus();
    edit->selectAll();
    return;
  }
  StoreRawSize(width, height);
  parameters_->width = width;
  parameters_->height = height;
  if (format_->currentIndex() >= 0) parameters_->mediaType = format_->currentText().toStdString();
  QDialog::accept();
}
