/*
 * Turns button presses, overlay boxes and video window messages into calls on one bridge, and
 * writes the bridge's signals into labels, a spin box and a text pane. The frame line and the
 * statistics go through ShowCurrentFrame, which reads the navigator afresh each time, so no copy
 * of the position is kept here. Overlay state lives in the settings store: a switch publishes new
 * settings first and then asks for the current picture again.
 */
#include "mainprog/enginewindow/engine_test_window.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "mainprog/backend/qt/engine_bridge.h"
#include "mainprog/backend/qt/qt_video_window_factory.h"
#include "mainprog/enginewindow/engine_views.h"

EngineTestWindow::EngineTestWindow(SettingsStore* settings, Prompter* prompter, QWidget* parent)
    : QWidget(parent), settings_(settings), views_(std::make_unique<EngineViews>()) {
  setWindowTitle(QStringLiteral("Pelisk engine"));
  windows_ = std::make_unique<QtVideoWindowFactory>(settings, nullptr, prompter, this);
  bridge_ = std::make_unique<EngineBridge>(settings, views_.get(), windows_.get());
  // The bridge takes the window factory when it is made, and the factory needs the bridge in turn,
  // so this second link can only be tied once both exist.
  windows_->SetMbRectQuery(bridge_.get());
  windows_->SetNotifier(bridge_.get());

  auto* play = new QPushButton(QStringLiteral("Play/Pause"), this);
  auto* back = new QPushButton(QStringLiteral("<"), this);
  auto* forward = new QPushButton(QStringLiteral(">"), this);
  auto* go = new QPushButton(QStringLiteral("Go to"), this);
  target_ = new QSpinBox(this);
  // Only 0 can be chosen until OnOpened sets the range for the stream.
  target_->setRange(0, 0);
  position_ = new QLabel(this);
  status_ = new QLabel(this);
  status_->setWordWrap(true);
  messages_ = new QLabel(this);
  messages_->setWordWrap(true);
  statistics_ = new QPlainTextEdit(this);
  statistics_->setReadOnly(true);
  statistics_->setMinimumSize(360, 240);
  play->setObjectName(QStringLiteral("play"));
  back->setObjectName(QStringLiteral("back"));
  forward->setObjectName(QStringLiteral("forward"));
  go->setObjectName(QStringLiteral("go"));
  target_->setObjectName(QStringLiteral("target"));
  statistics_->setObjectName(QStringLiteral("statistics"));

  auto* buttons = new QHBoxLayout;
  // The casts give the braced list one element type; buttons and a spin box together would leave
  // the loop nothing to deduce.
  for (QWidget* w : {static_cast<QWidget*>(play), static_cast<QWidget*>(back), static_cast<QWidget*>(forward),
                     static_cast<QWidget*>(target_), static_cast<QWidget*>(go)})
    buttons->addWidget(w);
  buttons->addStretch();
  auto* overlays = new QGridLayout;
  // Four boxes to a row: i = 5 lands in row 1, column 1. The object name is the key ShowOverlay
  // looks up, and i is captured by value because the loop is long over when a box is toggled.
  for (size_t i = 0; i < std::size(kOverlays); ++i) {
    auto* box = new QCheckBox(QString::fromLatin1(kOverlays[i].caption), this);
    box->setObjectName(QString::fromLatin1(kOverlays[i].name));
    overlays->addWidget(box, int(i / 4), int(i % 4));
    connect(box, &QCheckBox::toggled, this, [this, i](bool on) { SetOverlay(kOverlays[i].setting, on); });
  }
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addLayout(overlays);
  layout->addWidget(position_);
  layout->addWidget(statistics_, 1);
  layout->addWidget(status_);
  layout->addWidget(messages_);

  connect(play, &QPushButton::clicked, this, [this] { bridge_->PlayPause(); });
  // The signal's own bool is the button's checked state, not a direction, so the lambdas pass the
  // direction themselves.
  connect(back, &QPushButton::clicked, this, [this] { bridge_->Step(false); });
  connect(forward, &QPushButton::clicked, this, [this] { bridge_->Step(true); });
  // The box holds a display number; the list is in stream order.
  connect(go, &QPushButton::clicked, this,
          [this] { bridge_->GoToFrame(bridge_->Navigator().FrameIndexFromSample(target_->value()), true); });
  connect(bridge_.get(), &EngineBridge::opened, this, &EngineTestWindow::OnOpened);
  connect(bridge_.get(), &EngineBridge::positioned, this, [this] { ShowCurrentFrame(); });
  connect(bridge_.get(), &EngineBridge::engineMessage, this, &EngineTestWindow::OnEngineMessage);
  connect(bridge_.get(), &EngineBridge::indexProgress, this,
          [this](int percent) { status_->setText(QStringLiteral("Indexing: %1 %").arg(percent)); });
  connect(bridge_.get(), &EngineBridge::message, this,
          [this](const QString& text, const QString& caption, int) { messages_->setText(caption + ": " + text); });
  connect(windows_.get(), &QtVideoWindowFactory::windowMessage, this, &EngineTestWindow::OnWindowMessage);
}

// Defaulted here and not in the header, where the bridge and the window factory are only declared:
// their unique_ptrs need the whole types to delete them.
EngineTestWindow::~EngineTestWindow() = default;

// The search is by type as well as name, so another widget's name does not match. A box already
// ticked emits no toggled signal: nothing is published, and the answer is still true.
bool EngineTestWindow::ShowOverlay(const QString& name) {
  auto* box = findChild<QCheckBox*>(name);
  if (!box) return false;
  box->setChecked(true);
  return true;
}

// Changes one field in a copy of the current settings, so the others are published as they were.
// With no current frame there is nothing to draw again.
void EngineTestWindow::SetOverlay(int32_t AppSettings::*setting, bool on) {
  AppSettings changed = *settings_->Current();
  changed.*setting = on ? 1 : 0;
  settings_->Publish(changed);
  // The shown picture is drawn again with the overlays now switched on.
  if (const std::optional<FrameRecord> frame = bridge_->Navigator().GetCurrentFrame())
    bridge_->GoToFrame(bridge_->Navigator().FrameIndexFromSample(frame->number), true);
}

void EngineTestWindow::OpenFile(const std::string& path) {
  std::string media;
  if (SUCCEEDED(CMNavigator::GetMediaFileFromIndex(path, &media))) {
    bridge_->Open(path, media, false);
  } else {
    // The whole file name is kept, so clip.avi and clip.m2v get indexes of their own:
    // clip.avi.vlmix and clip.m2v.vlmix.
    const QString index =
        indexDir_.filePath(QFileInfo(QString::fromStdString(path)).fileName() + QStringLiteral(".vlmix"));
    bridge_->Open(index.toStdString(), path, true);
  }
  status_->setText(QStringLiteral("Opening %1").arg(QString::fromStdString(path)));
}

void EngineTestWindow::OnOpened(qint32 result, qint32) {
  const int32_t count = bridge_->Navigator().GetFrameCount();
  // Set before the result is checked, so a failed open renews the range too. 50 frames give 0 to
  // 49; a count of 0 gives 0 to 0, not an upper end of -1.
  target_->setRange(0, std::max(0, count - 1));
  if (FAILED(result)) {
    status_->setText(QStringLiteral("The stream did not open (0x%1).").arg(quint32(result), 8, 16, QChar('0')));
    return;
  }
  status_->setText(QStringLiteral("%1 frames").arg(count));
  ShowCurrentFrame();
}

void EngineTestWindow::OnEngineMessage(int message) {
  if (message == int(EngineMessage::kPictureShown)) ShowCurrentFrame();
  // At the end the stream pauses, ready to play again.
  if (message == int(EngineMessage::kEndOfStream)) bridge_->PauseAndWait(10);
}

void EngineTestWindow::OnWindowMessage(int message) {
  if (message == int(VideoWindowMessage::kNext)) bridge_->Step(true);
  if (message == int(VideoWindowMessage::kPrevious)) bridge_->Step(false);
}

void EngineTestWindow::ShowCurrentFrame() {
  const CMNavigator& navigator = bridge_->Navigator();
  const std::optional<FrameRecord> frame = navigator.GetCurrentFrame();
  if (!frame) return;
  static const char kTypes[] = "IPB";
  // The type's value is itself the index into the letters, so their order must follow the frame
  // type constants; a value outside the range shows as '?'.
  const char type = frame->type >= kFrameI && frame->type <= kFrameB ? kTypes[frame->type] : '?';
  position_->setText(QStringLiteral("Frame %1 of %2, %3, %4 bytes")
                         .arg(frame->number)
                         .arg(navigator.GetFrameCount())
                         .arg(QChar(type))
                         .arg(frame->size));
  std::string text;
  // When there is no statistics text to be had, the pane keeps what it showed before.
  if (SUCCEEDED(navigator.GetPictureStatisticsText(&text))) statistics_->setPlainText(QString::fromStdString(text));
}
