/*
 * Edits four fields of a caller-owned settings object through a modal-style form. The constructor
 * copies the current values into the widgets, and nothing flows back until accept() writes all
 * four. The settings pointer is kept, not copied, so the object has to outlive the dialog's use.
 */
#include "rawplayer/shell/par_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "platform/gui/control_id.h"

CDlgPar::CDlgPar(ViewerSettings* settings, QWidget* parent) : QDialog(parent), settings_(settings) {
  gui::Named(this, 131);
  setWindowTitle(QStringLiteral("parameters..."));
  format_ = gui::Named(new QComboBox(this), 1019);
  // The names are the formats' own; each says in what order the file holds
  // its planes (YV16 is Y, U, V, unlike YV12).
  const std::pair<const char*, const char*> formats[] = {{"IYUV", "planes Y, U, V (4:2:0)"},
                                                         {"YV12", "planes Y, V, U (4:2:0)"},
                                                         {"YV16", "planes Y, U, V (4:2:2)"},
                                                         {"UYVY", "packed U, Y, V, Y (4:2:2)"}};
  for (const auto& [name, planes] : formats) {
    format_->addItem(QString::fromLatin1(name));
    // The entry just added is the last one, so its index is count() - 1.
    format_->setItemData(format_->count() - 1, QString::fromLatin1(planes), Qt::ToolTipRole);
  }
  // The chosen format's plane order stands beside the list, not only in
  // the entries' tooltips.
  auto* planes = new QLabel(this);
  planes->setObjectName(QStringLiteral("planes"));
  // The label is the connection's context object, so the connection ends when the label is
  // destroyed.
  connect(format_, &QComboBox::currentIndexChanged, planes,
          [this, planes](int index) { planes->setText(format_->itemData(index, Qt::ToolTipRole).toString()); });
  // Modes count from 1 and list entries from 0: mode 3 selects index 2, YV16. Mode 0 gives index
  // -1, which leaves nothing selected.
  format_->setCurrentIndex(settings->initialFileMode - 1);
  // Set by hand because the first added entry is already current: for mode 1 the index stays 0 and
  // no change signal fills the label.
  planes->setText(format_->currentData(Qt::ToolTipRole).toString());
  width_ = gui::Named(new QLineEdit(QString::number(settings->initialWidth), this), 1021);
  height_ = gui::Named(new QLineEdit(QString::number(settings->initialHeight), this), 1020);
  rate_ = gui::Named(new QLineEdit(QString::number(settings->initialRate), this), 1006);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  gui::Named(buttons->button(QDialogButtonBox::Ok), 1);
  gui::Named(buttons->button(QDialogButtonBox::Cancel), 2);
  connect(buttons, &QDialogButtonBox::accepted, this, &CDlgPar::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CDlgPar::reject);
  auto* form = new QFormLayout;
  auto* formatRow = new QHBoxLayout;
  formatRow->addWidget(format_);
  formatRow->addWidget(planes, 1);
  form->addRow(QStringLiteral("format:"), formatRow);
  form->addRow(QStringLiteral("width:"), width_);
  form->addRow(QStringLiteral("height:"), height_);
  form->addRow(QStringLiteral("rate:"), rate_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

// Stores the fields before QDialog::accept() ends the dialog, so a caller that sees it accepted
// finds the new values. Text that is not an integer, an empty field included, is stored as 0.
void CDlgPar::accept() {
  // No range check here: opening the file refuses a geometry it cannot play.
  settings_->initialWidth = width_->text().toInt();
  settings_->initialHeight = height_->text().toInt();
  settings_->initialRate = rate_->text().toInt();
  // The inverse of the constructor's shift: index 3, UYVY, is stored as mode 4. The order of the
  // format list therefore fixes the stored codes.
  settings_->initialFileMode = format_->currentIndex() + 1;
  QDialog::accept();
}
