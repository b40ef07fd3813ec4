/*
 * Builds the page that edits the colours and four switches of a settings record owned by the
 * caller. The list rows match the entries of items_ by index, and each entry points at a colour
 * inside that record. A change is therefore written through the pointer, and the sample reads the
 * same place again when it repaints.
 */
#include "mainprog/shell/options/opt_startup_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/gui/control_id.h"
#include "platform/gui/prompter.h"
#include "platform/gui/qt_color.h"

namespace {

// The colour sample: a frame filled with the page's selected colour.
class ColourSample : public QWidget {
 public:
  explicit ColourSample(const CDlgOptStartup* page) : page_(page) { setFixedSize(64, 40); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(page_->SelectedColour()));
    painter.setPen(palette().color(QPalette::Dark));
    // A one-pixel outline reaches one pixel beyond its rectangle at the right and bottom, so the
    // 64 by 40 area is outlined as 63 by 39 to keep the border inside.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }

 private:
  const CDlgOptStartup* page_;
};

}  // namespace

// items_ holds pointers into *settings, so that record must stay at its address for as long as the
// page exists.
CDlgOptStartup::CDlgOptStartup(AppSettings* settings, Prompter* prompter, QWidget* parent)
    : QWidget(parent), settings_(settings), prompter_(prompter), items_(ColourItems(*settings)) {
  list_ = gui::Named(new QListWidget, 1067);
  for (const ColourItem& item : items_) list_->addItem(QString::fromLatin1(item.name));
  // The first row is selected before the change signal is connected, because sample_, which the
  // handler uses, does not exist yet.
  list_->setCurrentRow(0);
  sample_ = gui::Named(new ColourSample(this), 1069);
  auto* change = gui::Named(new QPushButton(QStringLiteral("Change...")), 1068);
  auto* defaults = gui::Named(new QPushButton(QStringLiteral("Use Default Color Scheme")), 1060);
  connect(list_, &QListWidget::currentRowChanged, this, [this] { sample_->update(); });
  connect(change, &QPushButton::clicked, this, &CDlgOptStartup::ChangeColour);
  connect(defaults, &QPushButton::clicked, this, &CDlgOptStartup::UseDefaultColours);

  auto* colours = new QGridLayout;
  colours->addWidget(list_, 0, 0, 3, 1);
  colours->addWidget(sample_, 0, 1);
  colours->addWidget(change, 1, 1);
  colours->setRowStretch(2, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(colours);
  layout->addWidget(defaults);
  // AddSwitch() appends to layout(), so the switches can be added only after the page's layout has
  // been created above.
  AddSwitch(1070, "Remember ChartBar ScaleMode", &AppSettings::m_bRememberScaleMode);
  AddSwitch(1071, "Remember ColorSpace Mode", &AppSettings::m_bRememberVPresentMode);
  AddSwitch(1072, "Remember Frame Navigation Mode", &AppSettings::m_bRememberNavMode);
  AddSwitch(1081, "Display delimiters in chartbar", &AppSettings::m_bDisplayChBarDelimiter);
}

QCheckBox* CDlgOptStartup::AddSwitch(int id, const char* caption, int32_t AppSettings::*field) {
  auto* box = gui::Named(new QCheckBox(QString::fromLatin1(caption)), id);
  // Set before the signal is connected, so showing a stored value does not write it back; a
  // nonzero value other than 1 stays until the user toggles the box.
  box->setChecked(settings_->*field != 0);
  connect(box, &QCheckBox::toggled, this, [this, field](bool on) { settings_->*field = on ? 1 : 0; });
  layout()->addWidget(box);
  return box;
}

COLORREF CDlgOptStartup::SelectedColour() const {
  const int row = list_->currentRow();
  // Without a valid row the colour is 0, which is black.
  return row >= 0 && row < static_cast<int>(items_.size()) ? *items_[static_cast<size_t>(row)].colour : 0;
}

void CDlgOptStartup::ChangeColour() {
  const int row = list_->currentRow();
  if (row < 0 || row >= static_cast<int>(items_.size())) return;
  // The picker starts at black, whatever the item's colour.
  if (const auto chosen = prompter_->AskColor(this, 0)) *items_[static_cast<size_t>(row)].colour = *chosen;
  sample_->update();
}

void CDlgOptStartup::UseDefaultColours() {
  // The defaults are written into the same records, so the pointers in items_ stay valid and a
  // repaint of the sample is enough.
  SetDefaultColours(*settings_);
  sample_->update();
}
