/*
 * Builds a dialog's closing row and connects its buttons to the virtual accept() and reject(), so
 * a dialog's own overrides run on a click.
 */
#include "qualitycmp/shell/dialogs/ok_cancel_row.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

#include "platform/gui/control_id.h"

QHBoxLayout* OkCancelRow(QDialog* dialog, int cancelId) {
  auto* ok = gui::Named(new QPushButton(QStringLiteral("OK"), dialog), 1);
  auto* cancel = gui::Named(new QPushButton(QStringLiteral("Cancel"), dialog), cancelId);
  ok->setDefault(true);
  cancel->setAutoDefault(false);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  // The row has no parent here; the layout the caller adds it to takes ownership.
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  return row;
}
