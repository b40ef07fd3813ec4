/*
 * Asks for a raw picture's size and format and writes them into the caller's RawParameters only
 * when OK is accepted. The constructor fills the fields, accept() checks both sides before it
 * stores or changes a value, and a refusal goes through ShowProblem() and leaves the dialog open.
 * The struct is held by pointer, so it must outlive the dialog.
 */
#include "qualitycmp/shell/dialogs/rutabaga_set.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <tuple>

#include "platform/gui/control_id.h"
#include "qualitycmp/core/raw_formats.h"
#include "qualitycmp/core/raw_pair_source.h"
#include "qualitycmp/core/sablemere_settings.h"
#include "qualitycmp/shell/dialogs/ok_cancel_row.h"
#include "qualitycmp/shell/dialogs/raw_format_combo.h"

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
  // Each side falls back on its own: with a stored width of 640 and a stored height of 0, the
  // fields show 640 and the caller's height.
  const int width = stored.rutWidth > 0 ? stored.rutWidth : parameters->width;
  const int height = stored.rutHeight > 0 ? stored.rutHeight : parameters->height;
  width_ = gui::Named(DigitsEdit(width, this), 1000);
  height_ = gui::Named(DigitsEdit(height, this), 1001);
  format_ = gui::Named(new QComboBox(this), 1011);
  AddRawFormats(format_);
  format_->setCurrentIndex(RawFormatIndex(parameters->mediaType));
  problem_ = new QLabel(this);
  problem_->setObjectName(QStringLiteral("problem"));
  problem_->setWordWrap(true);
  problem_->hide();

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Width:"), width_);
  form->addRow(QStringLiteral("Height:"), height_);
  auto* group = new QGroupBox(QStringLiteral("Format:"), this);
  (new QVBoxLayout(group))->addWidget(format_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(group);
  layout->addWidget(problem_);
  layout->addLayout(OkCancelRow(this, 2));
}

void CRutabagaSet::accept() {
  // An empty field reads as 0, which UsableSide() refuses, so it needs no check of its own.
  const int width = width_->text().toInt();
  const int height = height_->text().toInt();
  // A size no source can be opened with keeps the dialog open on that
  // field, and says why.
  for (auto [edit, side, name] : {std::tuple{width_, width, "width"}, std::tuple{height_, height, "height"}}) {
    // Width comes first, so when both sides are wrong the height is reported only after the width
    // is right.
    if (UsableSide(side)) continue;
    problem_->setText(QStringLiteral("The %1 %2 cannot be read: a raw picture's width and height are even, from 2 "
                                     "to %3.")
                          .arg(QLatin1String(name), edit->text().isEmpty() ? QStringLiteral("\"\"") : edit->text())
                          .arg(kMaxRawSide));
    ShowProblem();
    edit->setFocus();
    edit->selectAll();
    return;
  }
  // Reached only when both sides passed, so a refusal leaves the stored size and the caller's
  // values as they were.
  StoreRawSize(width, height);
  parameters_->width = width;
  parameters_->height = height;
  // With nothing selected the index is -1, and the caller's media type stays.
  if (format_->currentIndex() >= 0) parameters_->mediaType = format_->currentData().toString().toStdString();
  QDialog::accept();
}

void CRutabagaSet::ShowProblem() {
  problem_->show();
  // The message wraps at the dialog's width; the dialog grows downwards to
  // hold all of it, so the fields above keep their room.
  QLayout* rows = layout();
  // The label has just been shown with new text; the layout must be redone before its height is
  // asked for.
  rows->activate();
  const int needed = rows->totalHeightForWidth(width());
  // Only ever grows: 240 needed at a height of 200 resizes to 240, while a shorter message later
  // changes nothing.
  if (needed > height()) resize(width(), needed);
}
