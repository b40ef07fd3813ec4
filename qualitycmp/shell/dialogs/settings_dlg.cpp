/*
 * Edits the stored settings through a set of controls. The constructor builds the controls and
 * LoadSettings() fills them from the store; accept() reads them back into a new SablemereSettings
 * and saves it. Nothing is written in between, so Cancel needs no code of its own: the base
 * reject() just closes the dialog. The metric list comes from the host's plug-in folder, so the
 * host must be usable when the dialog is built.
 */
#include "qualitycmp/shell/dialogs/settings_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/gui/control_id.h"
#include "qualitycmp/core/raw_formats.h"
#include "qualitycmp/core/sablemere_settings.h"
#include "qualitycmp/shell/dialogs/metric_tree.h"
#include "qualitycmp/shell/dialogs/ok_cancel_row.h"
#include "qualitycmp/shell/dialogs/raw_format_combo.h"
#include "qualitycmp/shell/dialogs/sablemere_host.h"

CSettingsDlg::CSettingsDlg(SablemereHost* host, bool mediaTypeEditable, QWidget* parent)
    : QDialog(parent), host_(host) {
  gui::Named(this, 100);
  setWindowTitle(QStringLiteral("Settings"));
  separator_ = gui::Named(new QComboBox(this), 1042);
  separator_->addItems({QStringLiteral(","), QStringLiteral(";")});
  mediaType_ = gui::Named(new QComboBox(this), 1011);
  AddRawFormats(mediaType_);
  mediaType_->setEnabled(mediaTypeEditable);
  metrics_ = gui::Named(new QTreeWidget(this), 1069);
  metrics_->setHeaderHidden(true);
  metrics_->setRootIsDecorated(false);
  auto* selectAll = gui::Named(new QPushButton(QStringLiteral("Select all"), this), 1001);
  auto* deselectAll = gui::Named(new QPushButton(QStringLiteral("Deselect all"), this), 1071);
  showSetWindow_ = gui::Named(new QCheckBox(QStringLiteral("Show this window on start program"), this), 1066);
  indexingMpeg_ = gui::Named(new QCheckBox(QStringLiteral("Indexing of MPEG"), this), 1068);
  // Both buttons change only the check marks; the selection is stored when OK reads the tree.
  connect(selectAll, &QPushButton::clicked, this, [this] { CheckAllMetrics(metrics_, true); });
  connect(deselectAll, &QPushButton::clicked, this, [this] { CheckAllMetrics(metrics_, false); });

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Separator:"), separator_);
  form->addRow(QStringLiteral("Media type:"), mediaType_);
  auto* group = new QGroupBox(QStringLiteral("Metrics"), this);
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(metrics_);
  auto* checkButtons = new QHBoxLayout;
  checkButtons->addWidget(selectAll);
  checkButtons->addWidget(deselectAll);
  groupLayout->addLayout(checkButtons);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(group);
  layout->addWidget(showSetWindow_);
  layout->addWidget(indexingMpeg_);
  layout->addLayout(OkCancelRow(this, 1067));

  // Must come after the controls and the combo items exist, since it selects among them.
  LoadSettings();
}

void CSettingsDlg::LoadSettings() {
  SablemereSettings stored;
  LoadSablemereSettings(&stored);
  FillMetricTree(metrics_, host_->PluginFolder(), stored.metrics);
  // The indexes follow the order in which the constructor added the items; a stored value other
  // than ";" shows as the comma.
  separator_->setCurrentIndex(stored.separator == ";" ? 1 : 0);
  // A negative index would leave the combo with no selection and accept() with an empty media
  // type, so it becomes 0, the first format.
  mediaType_->setCurrentIndex(std::max(RawFormatIndex(stored.mediaType), 0));
  showSetWindow_->setChecked(stored.showSetWindow);
  indexingMpeg_->setChecked(stored.indexingMpeg);
}

void CSettingsDlg::accept() {
  SablemereSettings chosen;
  chosen.separator = separator_->currentText().toStdString();
  // The stored name is the item's data; the text on show is only the planes' order.
  chosen.mediaType = mediaType_->currentData().toString().toStdString();
  chosen.metrics = CheckedMetrics(metrics_);
  chosen.showSetWindow = showSetWindow_->isChecked();
  chosen.indexingMpeg = indexingMpeg_->isChecked();
  SaveSettings(chosen);
  QDialog::accept();
}
