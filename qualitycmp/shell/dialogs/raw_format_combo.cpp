/*
 * Appends the raw formats in table order, so in an empty combo index equals table position.
 */
#include "qualitycmp/shell/dialogs/raw_format_combo.h"

#include <QComboBox>

#include "qualitycmp/core/raw_formats.h"

void AddRawFormats(QComboBox* combo) {
  for (const RawFormatName& format : kRawFormats)
    combo->addItem(QString::fromLatin1(format.shown), QString::fromLatin1(format.stored));
}
