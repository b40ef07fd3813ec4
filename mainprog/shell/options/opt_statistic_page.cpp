/*
 * Builds the page that edits the statistics delimiter and column flags directly in the caller's
 * settings, with one check box for each entry of kStatColumns.
 */
#include "mainprog/shell/options/opt_statistic_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include "mainprog/shell/options/options_items.h"
#include "platform/gui/control_id.h"

CDlgOptStatistic::CDlgOptStatistic(AppSettings* settings, QWidget* parent) : QWidget(parent), settings_(settings) {
  auto* delimiter = gui::Named(new QComboBox, 1039);
  delimiter->addItems({QStringLiteral("commas"), QStringLiteral("semicolons")});
  // Any stored value other than 0 shows as semicolons, and it is kept until the user picks an
  // entry, as the signal is connected afterwards.
  delimiter->setCurrentIndex(settings_->m_eStatDelimeter == 0 ? 0 : 1);
  connect(delimiter, &QComboBox::currentIndexChanged, this, [this](int index) {
    // The index is -1 when nothing is selected, which must not be stored.
    if (index >= 0) settings_->m_eStatDelimeter = index;
  });
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Delimiter"), delimiter);
  layout->addLayout(form);
  for (const StatColumn& column : kStatColumns) {
    auto* box = gui::Named(new QCheckBox(QString::fromLatin1(column.caption)), column.id);
    box->setChecked((settings_->m_dwStatFlags & column.bit) != 0);
    connect(box, &QCheckBox::toggled, this, [this, bit = column.bit](bool on) {
      // For example, unchecking Time turns 0x1F into 0x17.
      settings_->m_dwStatFlags = WithStatColumn(settings_->m_dwStatFlags, bit, on);
    });
    layout->addWidget(box);
  }
  layout->addStretch(1);
}
