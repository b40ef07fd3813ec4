/*
 * Runs the find dialog: it builds the controls, keeps one edit enabled according to the stored
 * search mode, and turns the typed value into a stream-order index for the main dialog. The mode
 * lives only in the settings, where SetMode writes it and SelectMode and Find read it. The offset
 * and time edits work on mask models owned by the dialog; a search reads the models, while the two
 * number edits are read as text. After a search the edits are filled again from the current
 * picture.
 */
#include "mainprog/shell/find/find_frame_dlg.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "mainprog/shell/find/frame_lookup.h"
#include "mainprog/shell/find/leading_number.h"
#include "mainprog/shell/find/mask_line_edit.h"
#include "mainprog/shell/main_dialog_port.h"
#include "platform/gui/control_id.h"

namespace {

using gui::Named;

// The modes of m_eFindSelect.
enum FindMode { kByDisplayOrder = 0, kByStreamOrder = 1, kByOffset = 2, kByTime = 3, kModeCount = 4 };

struct ModeControls {
  int radioId;
  const char* caption;
  int editId;
};
// Indexed by FindMode, so the rows must keep the order of the enum; the control ids do not follow
// it.
constexpr ModeControls kModes[kModeCount] = {
    {1027, "by Display order", 1030},
    {1026, "by Stream order", 1031},
    {1028, "by Offset", 1032},
    {1029, "by Time", 1033},
};

// A number typed as the C library reads it, kept in 32 bits.
int32_t NumberOf(const QLineEdit* edit) {
  // An empty edit gives 0, and a number too large for 32 bits becomes the nearest limit:
  // 5000000000 is read as 2147483647.
  const int64_t n = LeadingDecimal(edit->text().toStdString());
  return static_cast<int32_t>(
      std::clamp<int64_t>(n, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

CDlgFindFrame::CDlgFindFrame(MainDialogPort* mainDialog, const FrameLookup* lookup, QWidget* parent)
    : QDialog(parent), mainDialog_(mainDialog), lookup_(lookup) {
  setObjectName(QStringLiteral("id_139"));
  setWindowTitle(QStringLiteral("Find..."));
  // The order matters: the masked edits are created on these models, SelectMode needs the radio
  // buttons and edits to exist, and the filling writes to both edits and models.
  offsetModel_.InitMask();
  timeModel_.InitMask();
  CreateControls();
  SelectMode();
  FillFromCurrentFrame();
}

void CDlgFindFrame::CreateControls() {
  // Shared by both number edits and owned by the dialog. It also accepts empty text, so an edit
  // can be cleared while typing.
  auto* numberOnly = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
  displayEdit_ = Named(new QLineEdit(this), 1030);
  streamEdit_ = Named(new QLineEdit(this), 1031);
  displayEdit_->setValidator(numberOnly);
  streamEdit_->setValidator(numberOnly);
  offsetEdit_ = Named(new MaskLineEdit(&offsetModel_, this), 1032);
  timeEdit_ = Named(new MaskLineEdit(&timeModel_, this), 1033);
  // Room for the longest text, "0x" and 16 digits.
  offsetEdit_->setMinimumWidth(offsetEdit_->fontMetrics().horizontalAdvance(QStringLiteral("0x0000000000000000")) + 16);

  auto* group = new QButtonGroup(this);
  auto* grid = new QGridLayout;
  for (int mode = 0; mode < kModeCount; ++mode) {
    radios_[mode] = Named(new QRadioButton(QString::fromLatin1(kModes[mode].caption), this), kModes[mode].radioId);
    // The button's id in the group is its mode, which idClicked then passes straight to SetMode.
    group->addButton(radios_[mode], mode);
    grid->addWidget(radios_[mode], mode, 0);
    grid->addWidget(EditOfMode(mode), mode, 1);
  }
  // idClicked is sent for a user's click, not for setChecked, so SelectMode can check a button
  // without calling SetMode again.
  connect(group, &QButtonGroup::idClicked, this, &CDlgFindFrame::SetMode);

  findButton_ = Named(new QPushButton(QStringLiteral("Find"), this), 1025);
  findButton_->setDefault(true);
  connect(findButton_, &QPushButton::clicked, this, &CDlgFindFrame::Find);
  auto* cancel = Named(new QPushButton(QStringLiteral("Cancel"), this), 2);
  connect(cancel, &QPushButton::clicked, this, &CDlgFindFrame::reject);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(findButton_);
  buttons->addWidget(cancel);
  buttons->addStretch();

  auto* layout = new QHBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
}

// Valid only after CreateControls has made the edits. A mode outside the four gives null, so
// callers check the mode before using the result.
QWidget* CDlgFindFrame::EditOfMode(int mode) const {
  switch (mode) {
    case kByDisplayOrder: return displayEdit_;
    case kByStreamOrder: return streamEdit_;
    case kByOffset: return offsetEdit_;
    case kByTime: return timeEdit_;
    default: return nullptr;
  }
}

void CDlgFindFrame::SetMode(int mode) {
  // Stored first, because SelectMode takes the mode from the settings.
  mainDialog_->Settings().m_eFindSelect = mode;
  SelectMode();
}

void CDlgFindFrame::SelectMode() {
  for (int mode = 0; mode < kModeCount; ++mode) EditOfMode(mode)->setEnabled(false);
  const int mode = mainDialog_->Settings().m_eFindSelect;
  // A stored mode outside the range leaves all four edits disabled, and Find then does nothing
  // either, until the user picks a mode.
  if (mode < 0 || mode >= kModeCount) return;
  radios_[mode]->setChecked(true);
  EditOfMode(mode)->setEnabled(true);
}

void CDlgFindFrame::FillFromCurrentFrame() {
  const std::optional<FrameRecord> frame = mainDialog_->CurrentFrame();
  // Without a current picture the edits keep what they show.
  if (!frame) return;
  displayEdit_->setText(QString::number(frame->number));
  streamEdit_->setText(QString::number(frame->index));
  offsetModel_.SetOffset(frame->offset);
  offsetEdit_->ShowModel();
  timeModel_.SetTime(frame->time);
  timeEdit_->ShowModel();
}

void CDlgFindFrame::Find() {
  if (!mainDialog_->CurrentFrame()) return;
  const int mode = mainDialog_->Settings().m_eFindSelect;
  int32_t index = 0;
  switch (mode) {
    case kByDisplayOrder: index = lookup_->FrameIndexFromSample(NumberOf(displayEdit_)); break;
    // The stream-order number is itself the index, so this mode needs no look-up; the other three
    // are translated by lookup_.
    case kByStreamOrder: index = NumberOf(streamEdit_); break;
    case kByOffset: index = lookup_->FindFrameByOffset(offsetModel_.GetOffset()); break;
    case kByTime: index = lookup_->FindFrameByTime(timeModel_.GetTime()); break;
    default: return;
  }
  mainDialog_->GoToFrame(index, true, false);
  EditOfMode(mode)->setFocus();
  // Shows the picture that is current now; when a move ends later, FrameReached fills the edits
  // again.
  FillFromCurrentFrame();
}
