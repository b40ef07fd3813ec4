/*
 * Builds a dialog with two choice lists that edit a CStatistics object in place. A change is
 * stored as soon as it is picked, so OK merely closes the dialog and nothing is undone on leaving
 * it. The handlers keep the statistics pointer, which must stay valid as long as the dialog.
 */
#include "rawplayer/shell/settings_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/gui/control_id.h"
#include "rawplayer/model/statistics.h"

CDlgSettings::CDlgSettings(CStatistics* statistics, QWidget* parent) : QDialog(parent) {
  gui::Named(this, 158);
  setWindowTitle(QStringLiteral("settings..."));
  auto* delimiter = gui::Named(new QComboBox(this), 1038);
  delimiter->addItems({QStringLiteral("commas"), QStringLiteral("semicolons")});
  // The list index is the stored value, 0 for commas and 1 for semicolons, so the items must keep
  // their order.
  delimiter->setCurrentIndex(statistics->delimiter);
  auto* psnr = gui::Named(new QComboBox(this), 1039);
  psnr->addItems({QStringLiteral("average"), QStringLiteral("overall")});
  // Set before the handlers are connected, so showing the stored type does not write it back.
  psnr->setCurrentIndex(statistics->PsnrType());
  // Applied at once; the averages gathered so far stay.
  connect(delimiter, &QComboBox::currentIndexChanged, this, [statistics](int i) { statistics->delimiter = i; });
  connect(psnr, &QComboBox::currentIndexChanged, this, [statistics](int i) { statistics->SetPsnrType(i); });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  gui::Named(buttons->button(QDialogButtonBox::Ok), 1);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("delimiter:"), delimiter);
  form->addRow(QStringLiteral("Use this PSNR calculation:"), psnr);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}
