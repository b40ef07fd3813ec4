// The main dialog's controls, named after their ids, with their texts,
// icons, tool tips, combo contents and ranges, and the system menu.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/gui/control_id.h"
#include "qualitycmp/shell/maindlg/sablemere_dlg.h"
#include "qualitycmp/shell/maindlg/sablemere_icons.h"

namespace {

// Some of these ids appear again as bare numbers in AddToolTips (1001, 1003 and 1043), so a change
// here has to be made there too.
constexpr int kLoadFirst = 1001, kLoadSecond = 1003, kPath1 = 1002, kPath2 = 1017;
constexpr int kStopDump = 1043, kCsvName = 1021, kBind = 1066, kMetric = 1020;
constexpr int kSizeText = 1046, kFrameNumbers = 1054, kMediaType = 1055;

}  // namespace

// Looks the id up with find, so asking for an id that was never registered gives null and leaves
// the map as it was.
QWidget* CSablemereDlg::Control(int id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

// Builds the dialog row by row, from the sources at the top to the results at the bottom. Widgets
// get the dialog as parent, which therefore owns them, and controls_ only refers to them. Qt's
// default tab order follows the order of construction, so moving a block changes how the Tab key
// travels as well as the look.
void CSablemereDlg::BuildControls() {
  // Registers a widget under its id and hands it back with its concrete type, so a caller can
  // configure it or put it in a layout in the same expression. A second widget under the same id
  // would replace the first in the map.
  auto add = [this](auto* widget, int id) {
    controls_[id] = gui::Named(widget, id);
    return widget;
  };
  auto button = [&](int id, const QString& text, SablemereGlyph glyph) {
    auto* b = add(new QPushButton(text, this), id);
    b->setIcon(SablemereIcon(glyph));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter typed in an edit
    // field would then press one of them.
    b->setAutoDefault(false);
    return b;
  };
  auto combo = [&](int id, const QStringList& items, int initial) {
    auto* c = add(new QComboBox(this), id);
    c->addItems(items);
    // The initial choice is a zero-based index into items: 2 in the scale list selects "100%".
    c->setCurrentIndex(initial);
    return c;
  };
  auto readOnly = [&](int id) {
    auto* e = add(new QLineEdit(this), id);
    e->setReadOnly(true);
    return e;
  };

  auto* top = new QVBoxLayout(this);

  auto* sources = new QGridLayout;
  sources->addWidget(new QLabel(QStringLiteral("Source 1"), this), 0, 0);
  sources->addWidget(readOnly(kPath1), 0, 1);
  sources->addWidget(button(kLoadFirst, QStringLiteral("..."), SablemereGlyph::kOpen), 0, 2);
  sources->addWidget(button(control_id::kGraphFirst, QStringLiteral("Grf1"), SablemereGlyph::kGraph), 0, 3);
  sources->addWidget(new QLabel(QStringLiteral("Source 2"), this), 1, 0);
  sources->addWidget(readOnly(kPath2), 1, 1);
  sources->addWidget(button(kLoadSecond, QStringLiteral("..."), SablemereGlyph::kOpen), 1, 2);
  sources->addWidget(button(control_id::kGraphSecond, QStringLiteral("Grf2"), SablemereGlyph::kGraph), 1, 3);
  // Only the path column stretches, so a wider dialog shows more of the paths while labels and
  // buttons keep their width.
  sources->setColumnStretch(1, 1);
  top->addLayout(sources);

  auto* transport = new QHBoxLayout;
  transport->addWidget(button(control_id::kRun, QStringLiteral("Run"), SablemereGlyph::kRun));
  transport->addWidget(button(control_id::kPause, QStringLiteral("Pause"), SablemereGlyph::kPause));
  transport->addWidget(button(control_id::kBackward, QStringLiteral("|<"), SablemereGlyph::kBackward));
  // The three forward step buttons share text and picture; only their place in the row, their id
  // and their tool tip tell them apart.
  transport->addWidget(button(control_id::kStepFirst, QStringLiteral(">"), SablemereGlyph::kStep));
  transport->addWidget(button(control_id::kStepSecond, QStringLiteral(">"), SablemereGlyph::kStep));
  transport->addWidget(button(control_id::kStepBoth, QStringLiteral(">"), SablemereGlyph::kStep));
  transport->addWidget(button(control_id::kStepBack, QStringLiteral("<"), SablemereGlyph::kStepBack));
  transport->addWidget(button(control_id::kReset, QStringLiteral("reset"), SablemereGlyph::kReset));
  transport->addWidget(add(new QCheckBox(QStringLiteral("bind"), this), kBind));
  transport->addStretch(1);
  top->addLayout(transport);

  for (int id : {control_id::kSlider1, control_id::kSlider2}) {
    auto* slider = add(new QSlider(Qt::Horizontal, this), id);
    // Both sliders have the same fixed range whatever the length of the stream, so a value is a
    // share in thousandths and not a picture number: 250 is a quarter of the way along.
    slider->setRange(0, 1000);
    top->addWidget(slider);
  }

  auto* metrics = new QGridLayout;
  // This combo stays empty here, unlike those made by the combo helper, because its entries are
  // the names of metrics known only at run time.
  metrics->addWidget(add(new QComboBox(this), kMetric), 0, 0);
  const char* columns[] = {"Y", "U", "V", "YUV"};
  for (int k = 0; k < 4; ++k) metrics->addWidget(new QLabel(QString::fromLatin1(columns[k]), this), 0, k + 1);
  metrics->addWidget(new QLabel(QStringLiteral("current"), this), 1, 0);
  metrics->addWidget(new QLabel(QStringLiteral("average"), this), 2, 0);
  // The ids follow the order of the column headings, and those for YUV break the run of numbers,
  // hence tables instead of arithmetic. For k = 3 the current value is label 1044 in row 1, column
  // 4, and the average is label 1045 in row 2, column 4; column 0 holds the row names.
  const int current[] = {1048, 1049, 1050, 1044}, average[] = {1051, 1052, 1053, 1045};
  for (int k = 0; k < 4; ++k) {
    metrics->addWidget(add(new QLabel(this), current[k]), 1, k + 1);
    metrics->addWidget(add(new QLabel(this), average[k]), 2, k + 1);
  }
  top->addLayout(metrics);

  auto* display = new QHBoxLayout;
  // YUV comes first in this list but last in the metrics table above, so an index from one does
  // not fit the other.
  display->addWidget(combo(control_id::kChannel, {"YUV", "Y", "U", "V"}, 0));
  // The index of an entry serves as the visualisation mode, so the order must agree with the
  // session's mode constants. The initial 3 is "Subtraction".
  display->addWidget(
      combo(control_id::kVisualisation, {"No visualisation", "No result window", "Comparison", "Subtraction"}, 3));
  // The entries stand in the same order as the factors 0.25, 0.5, 1 and 2 that
  // SablemereWindows::Scale takes.
  display->addWidget(combo(control_id::kScale, {"25%", "50%", "100%", "200%"}, 2));
  top->addLayout(display);

  auto* crop = new QHBoxLayout;
  crop->addWidget(combo(control_id::kCrop, {"Not use", "Normal", "Inverse"}, 0));
  crop->addWidget(add(new QCheckBox(this), control_id::kCropByMouse));
  const std::pair<int, const char*> corners[] = {{control_id::kCropX1, "X1"},
                                                 {control_id::kCropY1, "Y1"},
                                                 {control_id::kCropX2, "X2"},
                                                 {control_id::kCropY2, "Y2"}};
  for (const auto& [id, name] : corners) {
    // The edit is made before its label because setBuddy needs it, though the label goes into the
    // row first.
    auto* edit = add(new QLineEdit(QStringLiteral("0"), this), id);
    edit->setMaximumWidth(60);
    auto* label = new QLabel(QString::fromLatin1(name), this);
    label->setBuddy(edit);
    crop->addWidget(label);
    crop->addWidget(edit);
  }
  top->addLayout(crop);

  auto* offsets = new QHBoxLayout;
  offsets->addWidget(new QLabel(QStringLiteral("Offset of source 2:"), this));
  const struct {
    int spinId, editId;
    const char* name;
  } spins[] = {{control_id::kOffsetRowsSpin, control_id::kOffsetRows, "rows"},
               {control_id::kOffsetColumnsSpin, control_id::kOffsetColumns, "columns"}};
  for (const auto& offset : spins) {
    auto* spin = add(new QSpinBox(this), offset.spinId);
    // The range is symmetric because the sign carries the direction: 5 rows moves the second
    // picture up by five, -5 moves it down by five.
    spin->setRange(-1000, 1000);
    spin->setValue(0);
    // The spin's own edit is the offset's edit.
    if (auto* edit = spin->findChild<QLineEdit*>()) controls_[offset.editId] = gui::Named(edit, offset.editId);
    auto* label = new QLabel(QString::fromLatin1(offset.name), this);
    label->setBuddy(spin);
    offsets->addWidget(label);
    offsets->addWidget(spin);
  }
  offsets->addWidget(add(new QLabel(this), kSizeText));
  offsets->addWidget(add(new QLabel(this), kMediaType));
  offsets->addWidget(add(new QLabel(this), kFrameNumbers));
  offsets->addStretch(1);
  top->addLayout(offsets);

  auto* results = new QHBoxLayout;
  results->addWidget(button(control_id::kDump, QStringLiteral("..."), SablemereGlyph::kDump));
  results->addWidget(button(kStopDump, QStringLiteral("X"), SablemereGlyph::kStopDump));
  results->addWidget(readOnly(kCsvName), 1);
  // Made without the button helper because it has no picture, so auto-default has to be switched
  // off here again.
  auto* settings = add(new QPushButton(QStringLiteral("settings..."), this), control_id::kSettings);
  settings->setAutoDefault(false);
  results->addWidget(settings);
  top->addLayout(results);
}

// Must run after BuildControls: the result of Control is used without a check, so each id in the
// table needs a registered control. The texts are read as Latin-1, so characters beyond that set
// would come out wrong.
void CSablemereDlg::AddToolTips() {
  const std::pair<int, const char*> tips[] = {
      {1001, "Load first VideoStream"},
      {1003, "Load second VideoStream"},
      {1004, "View first graph"},
      {1019, "View second graph"},
      {1005, "Run"},
      {1006, "Pause"},
      {1065, "Backward"},
      {1062, "Forward step for first stream"},
      {1063, "Forward step for second stream"},
      {1031, "Forward step for both streams"},
      {1030, "Reset all metrics"},
      {1040, "Dump results in .csv file"},
      {1043, "Stop dumping"},
      {1068, "Set crop by mouse"},
      // Beyond the dialog's own tips: what the unnamed controls do, and
      // which way a positive value moves.
      {control_id::kStepBack, "Step back: one picture back in both streams"},
      {control_id::kCrop, "Crop: Normal measures inside the rectangle X1, Y1 to X2, Y2, Inverse outside it"},
      {control_id::kCropX1, "Crop: left edge X1, in pixels from the left"},
      {control_id::kCropY1, "Crop: top edge Y1, in pixels from the top"},
      {control_id::kCropX2, "Crop: right edge X2, in pixels from the left"},
      {control_id::kCropY2, "Crop: bottom edge Y2, in pixels from the top"},
      {control_id::kOffsetRowsSpin,
       "Moves the second stream's picture up by this many rows (down when negative) before it is compared"},
      {control_id::kOffsetColumnsSpin,
       "Moves the second stream's picture right by this many columns (left when negative) before it is compared"},
  };
  for (const auto& [id, tip] : tips) Control(id)->setToolTip(QString::fromLatin1(tip));
}

void CSablemereDlg::BuildSystemMenu() {
  systemMenu_ = new QMenu(this);
  systemMenu_->setObjectName(QStringLiteral("systemMenu"));
  // Ties an entry to its id in three ways: as the action's data, for code that walks the menu; in
  // menuItems_, for direct lookup; and in the handler, which passes it to SystemCommand. The
  // handler copies the id because it outlives this call.
  auto item = [this](int id, const char* text) {
    QAction* action = systemMenu_->addAction(QString::fromLatin1(text));
    action->setData(id);
    menuItems_[id] = action;
    connect(action, &QAction::triggered, this, [this, id] { SystemCommand(id); });
  };
  item(kMenuAlign, "Align windows");
  item(kMenuSettings, "Settings...");
  item(kMenuTaskList, "Task list...");
  // Separators are actions too, but carry no id and are not in menuItems_, so a walk over the
  // menu's actions meets them with empty data.
  systemMenu_->addSeparator();
  item(kMenuCloseBoth, "Close both streams");
  item(kMenuCloseSecond, "Close second stream");
  systemMenu_->addSeparator();
  item(kMenuAbout, "About Veloran Video Sablemere");
}
