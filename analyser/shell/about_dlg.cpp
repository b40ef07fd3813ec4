/*
 * Builds the fixed-size About box once, in its constructor; the dialog owns the widgets through Qt
 * parentage, so nothing is deleted by hand.
 */
#include "analyser/shell/about_dlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "analyser/shell/pictures.h"

#ifndef VELORAN_VERSION
// Used when the build defines no version; any replacement must be a quoted literal, as
// QStringLiteral requires.
#define VELORAN_VERSION "0.0"
#endif
#ifndef VELORAN_BUILD
#define VELORAN_BUILD "0"
#endif

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("id_100"));
  setWindowTitle(QStringLiteral("About Veloran Tenvara"));

  // Has no parent until addLayout below hands it to the dialog's layout.
  auto* pictures = new QHBoxLayout;
  for (int n = 0; n < 6; ++n) {
    auto* picture = new QLabel(this);
    // n runs from 0 to 5, giving id_133 to id_138.
    picture->setObjectName(QStringLiteral("id_%1").arg(133 + n));
    picture->setPixmap(AboutPicture(n).pixmap(32, 32));
    pictures->addWidget(picture);
  }
  auto* name = new QLabel(QStringLiteral("Veloran Tenvara"), this);
  name->setObjectName(QStringLiteral("product"));
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  auto* version =
      new QLabel(QStringLiteral("Version %1, build %2").arg(QStringLiteral(VELORAN_VERSION), QStringLiteral(VELORAN_BUILD)), this);
  version->setObjectName(QStringLiteral("version"));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("id_1"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(pictures);
  layout->addWidget(name);
  layout->addWidget(version);
  layout->addWidget(buttons);
  // Holds the dialog at its size hint, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}
