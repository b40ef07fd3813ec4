/*
 * Builds the whole box in its constructor: two labels over an OK button, whose accepted signal
 * ends the dialog. The widgets are children of the dialog and are deleted with it.
 */
#include "rawplayer/shell/about_dlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/gui/control_id.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  gui::Named(this, 100);
  setWindowTitle(QStringLiteral("About Frandor"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(gui::Named(new QLabel(QStringLiteral("Qorv: raw YUV player and comparer"), this), 1095));
  layout->addWidget(new QLabel(QStringLiteral("Veloran"), this));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}
