/*
 * Controls the comparison of the open file with a reference file and shows its results. Buttons
 * act on the main dialog, its views or its document, and the page then reads the outcome back.
 * Refresh sets everything, including which controls are enabled; Indicators is the lighter part
 * that also runs after each redraw, so playback keeps the results current. The page itself holds
 * only the metric on show and the last equality and first difference it displayed.
 */
#include "rawplayer/shell/compare_page.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>

#include "platform/gui/control_id.h"
#include "rawplayer/shell/main_dlg.h"

namespace {

// The pixmap starts transparent so that only the disc shows; the ellipse keeps 2 pixels from each
// edge, which leaves room for its outline.
QIcon Disc(const QColor& colour) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(colour);
  painter.setPen(Qt::black);
  painter.drawEllipse(2, 2, 12, 12);
  return QIcon(pixmap);
}

// Three decimals, at least five characters: 36.5 gives "36.500".
QString Value(float v) { return QString::asprintf("%5.3f", static_cast<double>(v)); }

// Indexed by ShownMetric, so the order must follow that enum.
const char* const kMetricNames[] = {"none", "psnr", "nqi", "vqm"};

}  // namespace

// The comparison is case-sensitive and looks behind the last dot: "a.csv" stays, "a.CSV" becomes
// "a.CSV.csv" and "run.1" becomes "run.1.csv".
QString LogFileName(const QString& chosen) {
  return QFileInfo(chosen).suffix() == QStringLiteral("csv") ? chosen : chosen + QStringLiteral(".csv");
}

CDlgCompare::CDlgCompare(CQorvDlg* main, QWidget* parent)
    : QWidget(parent),
      main_(main),
      unequal_(Disc(Qt::red)),
      equal_(Disc(Qt::green)),
      logIdle_(Disc(Qt::lightGray)),
      logRecording_(Disc(Qt::red)) {
  gui::Named(this, 139);
  QStyle* s = style();
  auto button = [this](int id, const QIcon& icon) {
    auto* b = gui::Named(new QPushButton(icon, QString(), this), id);
    // A push button in a dialog is otherwise an automatic default, and Enter would click it when
    // it has the focus.
    b->setAutoDefault(false);
    return b;
  };
  open_ = button(1042, s->standardIcon(QStyle::SP_DialogOpenButton));
  close_ = button(1043, s->standardIcon(QStyle::SP_DialogCloseButton));
  reopen_ = button(1044, s->standardIcon(QStyle::SP_BrowserReload));
  path_ = gui::Named(new QLineEdit(this), 1045);
  frame_ = gui::Named(new QLineEdit(QStringLiteral("0"), this), 1047);
  lastFrame_ = gui::Named(new QLineEdit(QStringLiteral("0"), this), 1046);
  frame_->setReadOnly(true);
  lastFrame_->setReadOnly(true);
  minus_ = button(1048, s->standardIcon(QStyle::SP_ArrowLeft));
  plus_ = button(1049, s->standardIcon(QStyle::SP_ArrowRight));
  diffMode_ = gui::Named(new QComboBox(this), 1056);
  diffMode_->addItems({QStringLiteral("None"), QStringLiteral("Subtraction"), QStringLiteral("Comparison")});
  for (int p = 0; p < 3; ++p) {
    equality_[p] = button(1053 + p, unequal_);
    firstDiff_[p] = gui::Named(new QLabel(QStringLiteral("none"), this), 1058 + p);
    resetFirst_[p] = button(1063 + p, s->standardIcon(QStyle::SP_DialogResetButton));
    goFirst_[p] = button(1066 + p, s->standardIcon(QStyle::SP_MediaSeekForward));
  }
  const int currentIds[4] = {1061, 1062, 1069, 1074};
  const int averageIds[4] = {1070, 1071, 1072, 1075};
  for (int i = 0; i < 4; ++i) {
    current_[i] = gui::Named(new QLabel(QStringLiteral("0.000"), this), currentIds[i]);
    average_[i] = gui::Named(new QLabel(QStringLiteral("0.000"), this), averageIds[i]);
  }
  resetStat_ = button(1073, s->standardIcon(QStyle::SP_DialogResetButton));
  resetStat_->setToolTip(QStringLiteral("reset stat"));
  log_ = button(1076, logIdle_);
  nextMetric_ = button(1083, s->standardIcon(QStyle::SP_ArrowDown));
  metricName_ = gui::Named(new QLabel(QStringLiteral("none"), this), 1084);

  auto* layout = new QGridLayout(this);
  layout->addWidget(open_, 0, 0);
  layout->addWidget(close_, 0, 1);
  layout->addWidget(reopen_, 0, 2);
  layout->addWidget(path_, 1, 0, 1, 5);
  layout->addWidget(minus_, 2, 0);
  layout->addWidget(frame_, 2, 1);
  layout->addWidget(plus_, 2, 2);
  layout->addWidget(lastFrame_, 2, 3);
  layout->addWidget(diffMode_, 3, 0, 1, 3);
  // The first three name the plane rows, all four the rows of statistics values.
  const char* const planes[] = {"Y", "U", "V", "YUV"};
  for (int p = 0; p < 3; ++p) {
    layout->addWidget(new QLabel(QLatin1String(planes[p]), this), 4 + p, 0);
    layout->addWidget(equality_[p], 4 + p, 1);
    layout->addWidget(firstDiff_[p], 4 + p, 2);
    layout->addWidget(resetFirst_[p], 4 + p, 3);
    layout->addWidget(goFirst_[p], 4 + p, 4);
  }
  layout->addWidget(metricName_, 7, 0);
  layout->addWidget(nextMetric_, 7, 1);
  layout->addWidget(resetStat_, 7, 2);
  layout->addWidget(log_, 7, 3);
  for (int i = 0; i < 4; ++i) {
    layout->addWidget(new QLabel(QLatin1String(planes[i]), this), 8 + i, 0);
    layout->addWidget(current_[i], 8 + i, 1);
    layout->addWidget(average_[i], 8 + i, 2);
  }

  connect(open_, &QPushButton::clicked, this, [this] { OnOpen(); });
  connect(close_, &QPushButton::clicked, this, [this] {
    main_->CloseOriginal();
    Refresh();
  });
  connect(reopen_, &QPushButton::clicked, this, [this] { OnReopen(); });
  connect(minus_, &QPushButton::clicked, this, [this] { OnOffset(false); });
  connect(plus_, &QPushButton::clicked, this, [this] { OnOffset(true); });
  for (int p = 0; p < 3; ++p) {
    // Shows the plane whose equality was clicked; this needs the modes for Y, U and V to be
    // consecutive. The refresh brings the common page's visual combo along.
    connect(equality_[p], &QPushButton::clicked, this, [this, p] {
      main_->Views().SetVisualMode(kVisualY + p);
      main_->RefreshInspector();
    });
    connect(resetFirst_[p], &QPushButton::clicked, this, [this, p] {
      main_->Document().diff.ResetFirstDiff(p);
      Indicators();
    });
    connect(goFirst_[p], &QPushButton::clicked, this, [this, p] {
      const int frame = main_->Document().diff.firstDiff[p];
      // No differing frame has been found, so there is nowhere to go.
      if (frame == -1) return;
      // Playback would otherwise move on from the frame just reached.
      main_->Stop();
      main_->SeekAndUpdate(frame);
    });
  }
  connect(diffMode_, &QComboBox::activated, this, [this](int mode) {
    main_->Views().SetDiffMode(mode);
    main_->Views().Redraw();
    Refresh();
  });
  connect(resetStat_, &QPushButton::clicked, this, [this] {
    // The statistics start again with the pair on show, measured (and
    // logged) once.
    main_->Document().statistics.ResetAll();
    // Measures before the redraw and the refresh, so that both show the new values.
    main_->Document().Refresh();
    main_->Views().Redraw();
    Refresh();
  });
  connect(log_, &QPushButton::clicked, this, [this] { OnLog(); });
  connect(nextMetric_, &QPushButton::clicked, this, [this] {
    // With a single method the metric on show is fixed by the mode; only "All" has several to step
    // through.
    if (main_->Document().statistics.Mode() != kStatAll) return;
    // Goes round psnr, nqi, vqm and back to psnr; "none" is left out.
    shownMetric_ = shownMetric_ >= kShowVqm ? kShowPsnr : shownMetric_ + 1;
    Refresh();
  });
}

void CDlgCompare::FrameNumbers() {
  const CYuvPicture& doc = main_->Document();
  const bool open = doc.OriginalOpen();
  // The reference frame paired with the current one: at frame 10 with an offset of -2 this is 8.
  frame_->setText(open ? QString::number(doc.CurrentFrame() + doc.FrameOffset()) : QStringLiteral("0"));
  lastFrame_->setText(open ? QString::number(doc.Original().LastFrameIndex()) : QStringLiteral("0"));
}

// Brings the page in line with the document. Safe to call at any time after construction, as
// setting the texts and the combo index does not trigger the page's own handlers.
void CDlgCompare::Refresh() {
  const CYuvPicture& doc = main_->Document();
  const int mode = doc.statistics.Mode();
  // A single method dictates the metric, which relies on the modes having the same numbers as
  // ShownMetric. Under "All" the user's choice is kept, and psnr stands in when there was none.
  if (mode != kStatAll) shownMetric_ = mode;
  else if (shownMetric_ == kShowNone) shownMetric_ = kShowPsnr;
  metricName_->setText(QLatin1String(kMetricNames[shownMetric_ >= 0 && shownMetric_ <= 3 ? shownMetric_ : 0]));
  path_->setText(main_->OriginalPath());
  FrameNumbers();
  const bool open = doc.OriginalOpen();
  for (QWidget* w : std::initializer_list<QWidget*>{close_, minus_, plus_, diffMode_, resetStat_, log_, nextMetric_})
    w->setEnabled(open);
  for (int p = 0; p < 3; ++p) {
    equality_[p]->setEnabled(open);
    resetFirst_[p]->setEnabled(open);
    goFirst_[p]->setEnabled(open);
  }
  diffMode_->setCurrentIndex(doc.diff.mode);
  const bool source = doc.IsOpen();
  open_->setEnabled(source);
  close_->setEnabled(source);
  reopen_->setEnabled(source);
  Indicators();
}

// Runs for each frame of a playback, so icons and first differences are touched only when they
// changed. The remembered values start at 2 and -2, which differ from an equality of 0 or 1 and
// from the -1 of "none", so the first call fills them in.
void CDlgCompare::Indicators() {
  const CYuvPicture& doc = main_->Document();
  for (int p = 0; p < 3; ++p) {
    if (doc.diff.equal[p] != lastEqual_[p]) {
      lastEqual_[p] = doc.diff.equal[p];
      equality_[p]->setIcon(lastEqual_[p] ? equal_ : unequal_);
      equality_[p]->setProperty("equal", lastEqual_[p] != 0);
    }
    if (doc.diff.firstDiff[p] != lastFirst_[p]) {
      lastFirst_[p] = doc.diff.firstDiff[p];
      firstDiff_[p]->setText(lastFirst_[p] == -1 ? QStringLiteral("none") : QString::number(lastFirst_[p]));
    }
  }
  FrameNumbers();
  const StatValues* v = doc.statistics.Values(shownMetric_);
  const StatValues none;
  // A metric without values shows those of a default StatValues.
  if (!v) v = &none;
  const float currents[4] = {v->curY, v->curU, v->curV, v->curYuv};
  const float averages[4] = {v->avgY, v->avgU, v->avgV, v->avgYuv};
  for (int i = 0; i < 4; ++i) {
    current_[i]->setText(Value(currents[i]));
    average_[i]->setText(Value(averages[i]));
  }
}

void CDlgCompare::OnOpen() {
  const QString path = main_->Prompts().AskOpenFile(this, CQorvDlg::kFileFilter);
  // An empty path means that the prompt was cancelled; the present reference stays open.
  if (path.isEmpty()) return;
  if (main_->OpenOriginal(path)) {
    path_->setText(path);
    Refresh();
  }
}

void CDlgCompare::OnReopen() {
  if (!main_->Document().IsOpen()) return;
  // Takes the text of the field, which can be edited, so a path typed there is opened too.
  if (main_->OpenOriginal(path_->text())) Refresh();
}

void CDlgCompare::OnOffset(bool forward) {
  CYuvPicture& doc = main_->Document();
  // The pictures are redrawn only when the document took the new offset; the numbers are brought
  // up to date either way.
  if (forward ? doc.IncrementOffset() : doc.DecrementOffset()) main_->Views().Redraw();
  Indicators();
}

// Switches the log on or off. Stopping only ends the recording; the statistics gathered so far
// stay.
void CDlgCompare::OnLog() {
  CStatistics& statistics = main_->Document().statistics;
  if (statistics.recording) {
    log_->setIcon(logIdle_);
    statistics.recording = false;
    return;
  }
  const QString chosen = main_->Prompts().AskSaveFile(this, QStringLiteral(".csv (*.csv)"), QString());
  // Cancelled: nothing has been changed yet, and the icon stays idle.
  if (chosen.isEmpty()) return;
  CYuvPicture& doc = main_->Document();
  // Recording and the log start before the statistics are reset and measured, so the pair on show
  // belongs to the log and the averages cover the same frames as it does.
  statistics.recording = true;
  statistics.StartLog(LogFileName(chosen).toStdString(), doc.LogSources());
  statistics.ResetAll();
  doc.Refresh();
  main_->Views().Redraw();
  log_->setIcon(logRecording_);
}
