/*
 * Runs four kinds of search on the element store. Number and offset requests are answered at once,
 * while the two text kinds only set up a search that a timer then advances slice by slice, leaving
 * the event loop free. Whatever the kind, a hit goes out through one reporting step, which stores
 * it and emits a signal. Find Next and Stop are enabled in turn, so the buttons show whether a
 * text search is running.
 */
#include "analyser/shell/search_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <optional>
#include <utility>

#include "analyser/model/element_store.h"
#include "analyser/shell/control_id.h"
#include "analyser/shell/numeric_input.h"
#include "analyser/shell/prompter.h"

namespace {

const QString kMessageCaption = QStringLiteral("Search...");
const QString kCaption = QStringLiteral("Find");

// The options each mode offers; a disabled box keeps its value.
struct ModeOptions {
  int mode;
  bool matchCase, skipBlanks, hidden, plus, up, hex;
};
// A new mode needs a row here; without one, choosing it would leave the boxes enabled as the
// previous mode had them.
constexpr ModeOptions kModeOptions[] = {
    {CSearchDlg::kModeNumber, false, false, true, false, false, false},
    {CSearchDlg::kModeOffset, false, false, true, false, false, true},
    {CSearchDlg::kModeText, true, true, true, true, true, false},
    {CSearchDlg::kModeExcerption, true, true, true, true, false, false},
};

}  // namespace

CSearchDlg::CSearchDlg(Prompter* prompter, QWidget* parent) : QDialog(parent), prompter_(prompter) {
  setObjectName(QStringLiteral("id_151"));
  setWindowTitle(kCaption);
  CreateControls();

  // Checking the radio button runs its toggled handler, which touches the option boxes, so all
  // controls must exist by now.
  textRadio_->setChecked(true);
  EnableOptionsOf(kModeText);
  hexBox_->setChecked(true);
  skipBlanksBox_->setChecked(true);
  stopButton_->setEnabled(false);

  // A short interval keeps the slices nearly back to back while other events are still handled
  // between them.
  timer_.setInterval(1);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &CSearchDlg::OnTimer);
}

void CSearchDlg::CreateControls() {
  auto* findLabel = new QLabel(QStringLiteral("Find what:"), this);
  findWhat_ = Named(new QComboBox(this), 1033);
  findWhat_->setEditable(true);
  // The history is kept by hand (newest first); typing completes nothing.
  findWhat_->setInsertPolicy(QComboBox::NoInsert);
  findWhat_->setCompleter(nullptr);
  findWhat_->setMinimumContentsLength(28);
  findLabel->setBuddy(findWhat_);

  auto* searchBy = new QGroupBox(QStringLiteral(" Search by: "), this);
  // The mode values serve as the control ids of the radio buttons too, so changing one changes the
  // other.
  offsetRadio_ = Named(new QRadioButton(QStringLiteral("Offset"), searchBy), kModeOffset);
  numberRadio_ = Named(new QRadioButton(QStringLiteral("Number"), searchBy), kModeNumber);
  textRadio_ = Named(new QRadioButton(QStringLiteral("Text"), searchBy), kModeText);
  excerptionRadio_ = Named(new QRadioButton(QStringLiteral("Text (excerption)"), searchBy), kModeExcerption);
  hexBox_ = Named(new QCheckBox(QStringLiteral("Hex"), searchBy), 1027);
  auto* modes = new QGridLayout(searchBy);
  modes->addWidget(offsetRadio_, 0, 0);
  modes->addWidget(hexBox_, 0, 1);
  modes->addWidget(numberRadio_, 1, 0);
  modes->addWidget(textRadio_, 2, 0);
  modes->addWidget(excerptionRadio_, 3, 0, 1, 2);
  const std::pair<QRadioButton*, Mode> radios[] = {{offsetRadio_, kModeOffset},
                                                   {numberRadio_, kModeNumber},
                                                   {textRadio_, kModeText},
                                                   {excerptionRadio_, kModeExcerption}};
  for (const auto& [radio, mode] : radios) {
    // toggled fires for the button that goes off as well as for the one that goes on; only the
    // latter may set the options. The mode is copied into the handler because the loop variable is
    // gone when it runs.
    connect(radio, &QRadioButton::toggled, this, [this, mode = mode](bool checked) {
      if (checked) EnableOptionsOf(mode);
    });
  }

  matchCaseBox_ = Named(new QCheckBox(QStringLiteral("Match case"), this), 1030);
  skipBlanksBox_ = Named(new QCheckBox(QStringLiteral("Skip blanks"), this), 1031);
  hiddenBox_ = Named(new QCheckBox(QStringLiteral("Search in hidden elements"), this), 1029);
  upBox_ = Named(new QCheckBox(QStringLiteral("Search up"), this), 1028);
  // Never shown: the "+" alternatives of a text search are always on.
  plusBox_ = Named(new QCheckBox(QStringLiteral("\"+\"   or / and"), this), 1032);
  plusBox_->setVisible(false);
  auto* options = new QVBoxLayout;
  for (QCheckBox* box : {matchCaseBox_, skipBlanksBox_, hiddenBox_, upBox_, plusBox_}) options->addWidget(box);
  options->addStretch(1);

  findNextButton_ = Named(new QPushButton(QStringLiteral("&Find Next"), this), 1);
  findNextButton_->setDefault(true);
  stopButton_ = Named(new QPushButton(QStringLiteral("Stop"), this), 3);
  stopButton_->setAutoDefault(false);
  closeButton_ = Named(new QPushButton(QStringLiteral("Close"), this), 2);
  closeButton_->setAutoDefault(false);
  connect(findNextButton_, &QPushButton::clicked, this, &CSearchDlg::OnFindNext);
  connect(stopButton_, &QPushButton::clicked, this, &CSearchDlg::OnStop);
  connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(findNextButton_);
  buttons->addWidget(stopButton_);
  buttons->addWidget(closeButton_);
  buttons->addStretch(1);

  auto* grid = new QGridLayout(this);
  grid->addWidget(findLabel, 0, 0);
  grid->addWidget(findWhat_, 0, 1, 1, 2);
  grid->addWidget(searchBy, 1, 0, 1, 2);
  grid->addLayout(options, 1, 2);
  grid->addLayout(buttons, 0, 3, 2, 1);
  grid->setColumnStretch(2, 1);
}

void CSearchDlg::EnableOptionsOf(int mode) {
  for (const ModeOptions& options : kModeOptions) {
    if (options.mode != mode) continue;
    matchCaseBox_->setEnabled(options.matchCase);
    skipBlanksBox_->setEnabled(options.skipBlanks);
    hiddenBox_->setEnabled(options.hidden);
    plusBox_->setEnabled(options.plus);
    upBox_->setEnabled(options.up);
    hexBox_->setEnabled(options.hex);
  }
}

// Text is the fallback when none of the other three buttons is checked.
CSearchDlg::Mode CSearchDlg::CurrentMode() const {
  if (numberRadio_->isChecked()) return kModeNumber;
  if (offsetRadio_->isChecked()) return kModeOffset;
  if (excerptionRadio_->isChecked()) return kModeExcerption;
  return kModeText;
}

void CSearchDlg::OnFindNext() {
  const QString text = findWhat_->currentText();
  if (text.isEmpty()) return;
  // The text is remembered before it is tried, so a request that turns out invalid can be picked
  // from the list and corrected.
  AddToHistory(text);
  switch (CurrentMode()) {
    case kModeNumber: FindNumber(text); break;
    case kModeOffset: FindOffset(text); break;
    case kModeText: StartTextSearch(text, false); break;
    case kModeExcerption: StartTextSearch(text, true); break;
  }
  FocusCombo();
}

void CSearchDlg::FindNextText() {
  // F3 repeats a text search; one that runs goes on.
  if (CurrentMode() == kModeText && !IsSearching()) OnFindNext();
}

void CSearchDlg::AddToHistory(const QString& text) {
  // Newest first, each text once.
  const int at = findWhat_->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  // The old entry goes before the new one is inserted, while its position is still right. With A,
  // B, C in the list, searching for C gives C, A, B.
  if (at >= 0) findWhat_->removeItem(at);
  findWhat_->insertItem(0, text);
  // Removing and inserting items can change the current one; this puts the searched text back into
  // the edit field.
  findWhat_->setCurrentIndex(0);
}

void CSearchDlg::FindNumber(const QString& text) {
  // Done before the input is checked, so a rejected request resets the cursor as well.
  search_.ResetLineCursor();
  // "12abc" is element 12; a number past 64 bits is no element number.
  const std::optional<int64_t> number = ParseDecimal(text.toStdString());
  if (!number) return Message("Request not valid!");
  // Numbers count from 0: with 10 elements, 9 is the last one found and 10 is not. A missing store
  // gives the same message as a number out of range.
  if (!store_ || *number < 0 || *number >= store_->Count()) return Message("Element not found!");
  // The box decides only whether the element is made visible; it is reported in either case.
  if (hiddenBox_->isChecked()) store_->SetVisible(*number, true);
  Report(*number, 0);
}

void CSearchDlg::FindOffset(const QString& text) {
  search_.ResetLineCursor();
  const std::string typed = text.toStdString();
  // The Hex box chooses the parser, so the same digits can stand for two different offsets.
  const std::optional<int64_t> offset = hexBox_->isChecked() ? ParseHexOffset(typed) : ParseDecimal(typed);
  if (!offset) return Message("Request not valid!");
  // A negative index covers both a missing store and an offset at which no element was found.
  const int64_t index = store_ ? FindElementAtOffset(*store_, *offset) : -1;
  if (index < 0) return Message("Element not found!");
  if (hiddenBox_->isChecked()) store_->SetVisible(index, true);
  Report(index, 0);
}

// Sets the search up and returns; the matching itself happens in OnTimer. The boxes are read only
// here, so changing one during a search takes effect with the next search.
void CSearchDlg::StartTextSearch(const QString& text, bool excerption) {
  if (!store_) return;
  ElementTextSearch::Options options;
  options.match.matchCase = matchCaseBox_->isChecked();
  options.match.skipBlanks = skipBlanksBox_->isChecked();
  options.searchHidden = hiddenBox_->isChecked();
  options.direction = upBox_->isChecked() ? ElementTextSearch::Direction::kUp : ElementTextSearch::Direction::kForward;
  const std::string typed = text.toStdString();
  if (excerption)
    search_.StartExcerption(typed, options);
  else
    search_.StartText(typed, options);
  findNextButton_->setEnabled(false);
  stopButton_->setEnabled(true);
  timer_.start();
}

void CSearchDlg::OnTimer() {
  // The store is checked on every tick, since the search cannot go on without one; it then ends
  // with no result and no message.
  if (!store_) return CancelSearch();
  switch (search_.RunSlice(*store_)) {
    case ElementTextSearch::Outcome::kRunning:
      // Long searches show how far they are, as the parse does.
      setWindowTitle(QString::asprintf("Find ( %3.1f %% )", search_.ProgressPerMille(store_->Count()) * 0.1));
      return;
    case ElementTextSearch::Outcome::kFound:
      // The search is wound up before the result goes out, so a receiver called directly finds the
      // timer stopped and Find Next enabled again.
      SearchEnded();
      Report(search_.FoundIndex(), search_.FoundLine());
      return;
    case ElementTextSearch::Outcome::kComplete:
      // The timer must stop before the message box opens, because the box's own event loop would
      // keep firing it and run further slices.
      SearchEnded();
      // An excerption ends by showing the list from its first visible element.
      if (search_.IsExcerption())
        Report(-1, -1);
      else
        Message("Search complete!");
      return;
  }
}

void CSearchDlg::OnStop() {
  CancelSearch();
  foundIndex_ = -1;
  // After a stopped excerption the list shows from its first visible element.
  if (CurrentMode() != kModeText) Report(-1, -1);
  FocusCombo();
}

// Ends the search without a signal or a message; OnStop adds the report where one is wanted.
void CSearchDlg::CancelSearch() {
  search_.Stop();
  SearchEnded();
}

// Shared by every way a search ends: it undoes the caption and the button states that
// StartTextSearch and OnTimer set.
void CSearchDlg::SearchEnded() {
  timer_.stop();
  setWindowTitle(kCaption);
  findNextButton_->setEnabled(true);
  stopButton_->setEnabled(false);
}

void CSearchDlg::Report(qint64 index, int line) {
  // Stored before the signal, so that code called by it already finds the new result in the
  // dialog. An index of -1 stands for no element.
  foundIndex_ = index;
  foundLine_ = line;
  emit searchResult(index, line);
}

void CSearchDlg::Message(const char* text) {
  prompter_->Message(this, QString::fromUtf8(text), kMessageCaption, MessageIcon::kWarning);
}

void CSearchDlg::FocusCombo() {
  // A hidden dialog is left alone; showEvent sets the focus once the window opens.
  if (isVisible()) findWhat_->setFocus();
}

void CSearchDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FocusCombo();
}

void CSearchDlg::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // ActivationChange arrives when the window loses activation as well as when it gains it, hence
  // the second test. Coming back to the dialog puts the cursor in the search field, ready for
  // typing.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FocusCombo();
}
