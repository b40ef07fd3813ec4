/*
 * Joins a page tree, a titled group box and a stack of pages into one dialog. Selecting a tree
 * item brings up the page whose index the item carries, while the pages write to a copy of the
 * settings held by the dialog.
 */
#include "mainprog/shell/options/options_dlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "mainprog/shell/options/opt_startup_page.h"
#include "mainprog/shell/options/opt_statistic_page.h"
#include "platform/gui/control_id.h"

CDlgOptions::CDlgOptions(const AppSettings& settings, Prompter* prompter, QWidget* parent)
    : QDialog(parent), copy_(settings) {
  setWindowTitle(QStringLiteral("Options..."));
  tree_ = gui::Named(new QTreeWidget, 1036);
  tree_->header()->hide();
  tree_->setRootIsDecorated(false);
  tree_->setFixedWidth(130);
  group_ = gui::Named(new QGroupBox, 1037);
  pages_ = new QStackedWidget;
  // The pages keep a pointer to copy_, which lives as long as the dialog. They must be added in
  // the order of the titles below, since the items are numbered from 0 in that order.
  pages_->addWidget(new CDlgOptStartup(&copy_, prompter));
  pages_->addWidget(new CDlgOptStatistic(&copy_));
  (new QVBoxLayout(group_))->addWidget(pages_);
  int page = 0;
  for (const char* title : {"Interface", "Statistics"}) {
    auto* item = new QTreeWidgetItem(tree_, {QString::fromLatin1(title)});
    item->setData(0, Qt::UserRole, page++);
  }
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { ShowPage(item); });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  gui::Named(buttons->button(QDialogButtonBox::Ok), 1);  // IDOK
  gui::Named(buttons->button(QDialogButtonBox::Cancel), 2);  // IDCANCEL
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* body = new QHBoxLayout;
  body->addWidget(tree_);
  body->addWidget(group_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body);
  layout->addWidget(buttons);
  // Done after the signal is connected, so this first selection also runs ShowPage() and gives the
  // group its title.
  tree_->setCurrentItem(tree_->topLevelItem(0));
}

int CDlgOptions::ShownPage() const { return pages_->currentIndex(); }

void CDlgOptions::ShowPage(QTreeWidgetItem* item) {
  // Qt reports a null item when the tree no longer has a current one; the shown page then stays.
  if (item == nullptr) return;
  pages_->setCurrentIndex(item->data(0, Qt::UserRole).toInt());
  group_->setTitle(item->text(0).left(1024));
}
