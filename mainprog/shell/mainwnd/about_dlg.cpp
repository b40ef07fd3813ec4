/*
 * Builds the About box in its constructor: icon, picture, version line and description in a grid
 * with an OK button below. The object names let other code find the widgets with findChild.
 */
#include "mainprog/shell/mainwnd/about_dlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "mainprog/shell/mainwnd/pictures.h"

#ifndef VELORAN_VERSION
// Used when the build does not define the version. It must be a string literal, because
// QStringLiteral joins its prefix to the text at compile time.
#define VELORAN_VERSION "0.0"
#endif

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("id_100"));
  setWindowTitle(QStringLiteral("About Pelisk"));
  setWindowIcon(ProgramIcon());

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("programIcon"));
  icon->setPixmap(ProgramIcon().pixmap(32, 32));
  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("id_1077"));
  picture->setPixmap(AboutPicture());
  auto* name = new QLabel(QStringLiteral("Pelisk, Version %1").arg(QStringLiteral(VELORAN_VERSION)), this);
  name->setObjectName(QStringLiteral("version"));
  auto* what = new QLabel(QStringLiteral("Looks inside MPEG-2, MPEG-4 and H.264 video, picture by picture."), this);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("id_1"));
  // OK makes the button box emit accepted, and accept() then closes the dialog with the Accepted
  // result.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QGridLayout(this);
  layout->addWidget(icon, 0, 0, Qt::AlignTop);
  layout->addWidget(picture, 0, 1);
  layout->addWidget(name, 1, 1);
  layout->addWidget(what, 2, 1);
  layout->addWidget(buttons, 3, 0, 1, 2);
  // Holds the dialog at the size its contents ask for, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}
