// Pelisk's main dialog: the commands of its menus, accelerators, toolbar
// drop-downs and system menu.
#include "mainprog/shell/mainwnd/vantopel_dlg.h"

#include <QAction>
#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include "mainprog/backend/graph/component_loader.h"
#include "mainprog/backend/qt/engine_bridge.h"
#include "mainprog/shell/find/find_frame_dlg.h"
#include "mainprog/shell/maindlg/command_ids.h"
#include "mainprog/shell/maindlg/command_tables.h"
#include "mainprog/shell/maindlg/open_dialog.h"
#include "mainprog/shell/mainwnd/about_dlg.h"
#include "mainprog/shell/mainwnd/main_dialog_errors.h"
#include "mainprog/shell/options/options_dlg.h"
#include "platform/gui/help_file.h"
#include "platform/gui/prompter.h"
#include "platform/gui/qt_string.h"

using namespace pelisk_cmd;

// ---- commands -------------------------------------------------------------

void CVantopelDlg::RunCommand(int id) {
  // Menu items, accelerators, recent files and the hidden items all arrive here as an id. Ranges
  // of ids are tested first and the rest goes to the switch. The open state is read once, before
  // any command can open or close a file, so it tells how things stood when the command came.
  const bool open = files_->FileOpen();
  if (id >= kRecentFirst && id < kRecentFirst + kRecentCount) {
    // The offset from kRecentFirst is the index in the list, so kRecentFirst + 2 opens
    // m_strRecentFile[2]. An empty slot does nothing.
    const std::string& path = settings_.m_strRecentFile[id - kRecentFirst];
    if (!path.empty()) OpenMediaFile(path);
    return;
  }
  // The overlay accelerators are turned into menu ids and carry on to the switch, so a key and its
  // menu item share one path: kAccelOverlayFirst + 3 becomes kQuantizer. The literal 6 has to stay
  // equal to the length of kOverlayIds, or the index runs past the table.
  if (id >= kAccelOverlayFirst && id < kAccelOverlayFirst + 6) {
    static constexpr int kOverlayIds[] = {kSliceBoundaries, kPartitions, kMotionVectors, kQuantizer, kMbTypes, kMbSize};
    id = kOverlayIds[id - kAccelOverlayFirst];
  }
  if (id >= kColourYuv && id < kColourYuv + 4) {
    if (settings_.m_eVPresentMode != id - kColourYuv) {
      settings_.m_eVPresentMode = id - kColourYuv;
      PublishSettings(true);
    }
    // Qt has already toggled a checkable action when this runs, so picking the current mode again
    // would clear its check mark. The refresh therefore runs even when the mode did not change.
    UpdateMenuAndToolbar();
    return;
  }
  // Zero means that the id is no scale command. The setting is published before the resize is
  // asked for, so that the engine has the new scale by then.
  if (const int scale = ScaleOfCommand(id)) {
    settings_.m_nVideoScale = scale;
    PublishSettings(false);
    if (open) bridge_->UpdateVideoWindowSize();
    return;
  }
  switch (id) {
    case kOpen:
    case kAccelOpen: {
      const OpenDialogRequest dialog = OpenMediaDialog();
      const QString path = prompter_->AskOpenFileTitled(this, ToQString(dialog.filter), ToQString(dialog.title),
                                                        ToQString(dialog.defaultSuffix));
      if (!path.isEmpty()) OpenMediaFile(path.toStdString());
      return;
    }
    case kSaveIndex:
    case kAccelSaveIndex:
      // SaveIndex does not test the stream kind itself, so the check has to stay here.
      if (open && files_->StreamKind() == 1) SaveIndex();
      return;
    case kClose:
      CloseMediaFile();
      return;
    case kExit:
      EndDialog();
      return;
    case kAccelRecent:
      if (!settings_.m_strRecentFile[0].empty()) OpenMediaFile(settings_.m_strRecentFile[0]);
      return;
    case kInfo:
      settings_.m_bDlgInfoVisible = !settings_.m_bDlgInfoVisible;
      UpdateControls();
      // The main dialog takes activation back, so that showing info_ does not leave the keys with
      // that window.
      activateWindow();
      return;
    case kSliceBoundaries:
    case kPartitions:
    case kMotionVectors:
    case kQuantizer:
    case kMbTypes:
    case kMbSize:
      // Without a file the flag stays as it is, but a clicked menu item has already toggled its
      // own check mark; the refresh puts it back.
      if (open) FlipOverlay(id);
      else UpdateMenuAndToolbar();
      return;
    case kPairMb:
    case kSolidFields:
      // The two items are the values 0 and 1 of one field, so choosing one replaces the other.
      settings_.m_eInterlaceView = id == kSolidFields ? 1 : 0;
      // The colour mode, the overlays, the interlace view and the quantizer numbers are published
      // with true; the chart lines, the scale and the options with false.
      PublishSettings(true);
      return;
    case kAverageBitrate:
      settings_.m_bBRLinesAvgVisible = !settings_.m_bBRLinesAvgVisible;
      PublishSettings(false);
      return;
    case kInstantBitrate:
      settings_.m_bBRLinesMomVisible = !settings_.m_bBRLinesMomVisible;
      PublishSettings(false);
      return;
    case kCurrentBitrate:
      settings_.m_bBRLinesCurVisible = !settings_.m_bBRLinesCurVisible;
      PublishSettings(false);
      return;
    case kCoefficientsSize:
      settings_.m_bCBTCoeffVisible = !settings_.m_bCBTCoeffVisible;
      PublishSettings(false);
      return;
    case kMvSize:
      settings_.m_bCBMVVisible = !settings_.m_bCBMVVisible;
      PublishSettings(false);
      return;
    case kIPredSize:
      settings_.m_bCBIPredVisible = !settings_.m_bCBIPredVisible;
      PublishSettings(false);
      return;
    case kSaveStatistics:
      if (open) SaveStatistics();
      return;
    case kSavePicture:
      if (open) SavePicture();
      return;
    case kOptions: {
      CDlgOptions options(settings_, prompter_, this);
      if (options.exec() == QDialog::Accepted) {
        // The settings are taken over only after Accepted, and by assignment: files_ was given a
        // pointer to this very object, so it must stay in place.
        settings_ = options.Settings();
        PublishSettings(false);
        UpdateControls();
      }
      return;
    }
    case kHelpContents:
      ShowHelp();
      return;
    case kAbout:
    case kSysAbout:
      ShowAbout();
      return;
    case kNumbersOnQuantizer:
      settings_.m_bNumbersOnQuantizer = !settings_.m_bNumbersOnQuantizer;
      PublishSettings(true);
      return;
    case kFirstRefId:
      settings_.m_bFirstRefIDVisible = !settings_.m_bFirstRefIDVisible;
      PublishSettings(true);
      return;
    case kNextFrame:
      if (open) Step(true);
      return;
    case kPrevFrame:
      if (open) Step(false);
      return;
    case kLetterI:
      // This letter has two effects: it flips the interlace view, with or without an open file,
      // and it is also fed to the letter sequence.
      settings_.m_eInterlaceView = settings_.m_eInterlaceView == 0 ? 1 : 0;
      PublishSettings(true);
      FeedLetter('I');
      return;
    case kLetterD:
      FeedLetter('D');
      return;
    case kLetterQ:
      FeedLetter('Q');
      return;
    case kAccelFind:
      // The accelerator follows the Find button, so the key is refused whenever the button is
      // disabled.
      if (buttons_[1025]->isEnabled()) ShowFindFrame();
      return;
    case kSwitchWindow:
      // Goes back and forth between the two windows: to info_ when this dialog is active,
      // otherwise to this dialog, which is also the answer when there is no info_.
      if (info_ && isActiveWindow()) info_->activateWindow();
      else activateWindow();
      return;
    case kSysShowGraph:
      ShowGraphViewer();
      return;
    case kSysUpdateStatWhenPlay:
      updateStatWhenPlay_ = !updateStatWhenPlay_;
      // FeedLetter creates the item for this switch and enters it in actions_, so it is there by
      // the time it can be triggered.
      Action(id)->setChecked(updateStatWhenPlay_);
      return;
    case kSysUseClock:
      files_->SetUseClock(!files_->UseClock());
      // The check mark is read back from files_ rather than assumed, so it shows the value files_
      // really holds.
      Action(id)->setChecked(files_->UseClock());
      return;
    case kSysAddAudioDecoding:
      settings_.m_bAddAudioDecoding = !settings_.m_bAddAudioDecoding;
      Action(id)->setChecked(settings_.m_bAddAudioDecoding != 0);
      PublishSettings(false);
      return;
    default:
      return;
  }
}

void CVantopelDlg::FlipOverlay(int id) {
  // A pointer to member picks the field, so the flip is written once for all six overlays. An id
  // that is not one of the five named cases counts as kMbSize, so callers must pass an overlay id.
  int32_t AppSettings::*flag = nullptr;
  switch (id) {
    case kSliceBoundaries: flag = &AppSettings::m_bMbSliceBndVisible; break;
    case kPartitions: flag = &AppSettings::m_bMbPartitionVisible; break;
    case kMotionVectors: flag = &AppSettings::m_bMbMVectorsVisible; break;
    case kQuantizer: flag = &AppSettings::m_bMbQuantVisible; break;
    case kMbTypes: flag = &AppSettings::m_bMbTypesVisible; break;
    default: flag = &AppSettings::m_bMbSizeVisible; break;
  }
  settings_.*flag = !(settings_.*flag);
  // Quantizer and MB Size colour the same blocks: one at a time.
  if (id == kQuantizer && settings_.m_bMbQuantVisible) settings_.m_bMbSizeVisible = 0;
  // Only switching on clears the partner: with the quantizer at 1, flipping MB size from 0 to 1
  // sets the quantizer to 0, while flipping MB size off touches nothing else.
  if (id == kMbSize && settings_.m_bMbSizeVisible) settings_.m_bMbQuantVisible = 0;
  PublishSettings(true);
}

void CVantopelDlg::FeedLetter(char letter) {
  // Everything below runs once Feed answers true. It appends menu items without looking for
  // earlier ones, so a second true would add them again.
  if (!letters_.Feed(letter, InternalMode())) return;
  prompter_->Message(this, QStringLiteral("Internal mode is on."), QStringLiteral("warning..."),
                     MessageIcon::kInformation);
  settings_.m_bInternalMode = 1;
  PublishSettings(false);
  contextMenu_->addSeparator();
  for (const HiddenMenuItem& item :
       HiddenSystemMenuItems(updateStatWhenPlay_, files_->UseClock(), settings_.m_bAddAudioDecoding != 0)) {
    QAction* action = contextMenu_->addAction(QString::fromLatin1(item.text));
    action->setObjectName(QStringLiteral("sys_%1").arg(item.id));
    action->setCheckable(item.checkable);
    action->setChecked(item.checked);
    // The lambda needs its own copy of the id, because item is gone after the loop.
    const int id = item.id;
    connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    actions_[id] = action;
  }
  buttons_[1024]->show();
}

void CVantopelDlg::ShowFindFrame() {
  if (!files_->FileOpen()) return;
  // Created on first use and kept, so later calls bring the same window back.
  if (!find_) find_ = new CDlgFindFrame(this, lookup_.get(), this);
  find_->show();
  find_->raise();
  find_->activateWindow();
}

// This only asks. The answer comes through the graphDescribed signal to OnGraphDescribed, which
// shows it.
void CVantopelDlg::ShowGraphViewer() { bridge_->DescribeGraph(); }

void CVantopelDlg::OnGraphDescribed(qint32 result, bool created, const QString& text) {
  // Two failures are told apart: no viewer instance at all, and an instance that then failed.
  // FAILED is true for negative codes, so S_FALSE still leads to the text.
  if (!created) {
    ShowErrorMessage(*prompter_, this, result, "Cant create graph_view instance.", true);
    return;
  }
  if (FAILED(result)) {
    ShowErrorMessage(*prompter_, this, result, "Cant create graph_view.", true);
    return;
  }
  prompter_->Message(this, text, QStringLiteral("DSGraph"), MessageIcon::kInformation);
}

void CVantopelDlg::ShowHelp() {
  const QString folder = ToQString(GetAppDirectory());
  const QString page = QStringLiteral("Pelisk.html");
  if (OpenHelpFile(folder, page)) return;
  // One box at a time: Help asked again while it is open adds none.
  if (helpShown_) return;
  helpShown_ = true;
  // A page that is there but that no program showed is not missing: say
  // where it is, so that it can be opened by hand.
  if (QFileInfo(HelpFilePath(folder, page)).isFile())
    prompter_->Message(this, HelpNotShownText(folder, page), QStringLiteral("Pelisk"), MessageIcon::kWarning);
  else
    prompter_->Message(this, QStringLiteral("Help file (Pelisk.chm) is not found, please re-install the application."),
                       QStringLiteral("Error"), MessageIcon::kError);
  helpShown_ = false;
}

void CVantopelDlg::ShowAbout() {
  CAboutDlg about(this);
  about.exec();
}

void CVantopelDlg::ShowDropDown(int id) {
  // The button is found by the object name BuildToolbar gave it. Without one the menu opens at the
  // mouse pointer.
  auto* button = toolbar_->findChild<QToolButton*>(QStringLiteral("tool_%1").arg(id));
  QMenu menu(this);
  // Item numbers start at 1, which leaves 0 for a menu closed without a choice. "U" has index 2
  // and item 3, and choosing it stores mode 2.
  auto add = [&menu](const char* text, int item, bool checked) {
    QAction* action = menu.addAction(QString::fromLatin1(text));
    action->setData(item);
    action->setCheckable(true);
    action->setChecked(checked);
  };
  if (id == kColourSpaceDrop) {
    const char* texts[] = {"YUV", "Y", "U", "V"};
    for (int i = 0; i < 4; ++i) add(texts[i], i + 1, settings_.m_eVPresentMode == i);
  } else if (id == kZoomDrop) {
    const char* texts[] = {"25%", "50%", "100%", "200%", "400%"};
    // Unlike the colour mode, the scale is stored as the item number itself: "100%" is item 3 and
    // m_nVideoScale 3.
    for (int i = 0; i < 5; ++i) add(texts[i], i + 1, settings_.m_nVideoScale == i + 1);
  } else {
    add("Average", 1, settings_.m_bBRLinesAvgVisible);
    add("Instant", 2, settings_.m_bBRLinesMomVisible);
    add("Current", 3, settings_.m_bBRLinesCurVisible);
    menu.addSeparator();
    add("Transform Coefficients size", 4, settings_.m_bCBTCoeffVisible);
    add("MV size", 5, settings_.m_bCBMVVisible);
    // Offered only while h264View_ is set, which happens when a file is opened. It has the last
    // number, so leaving it out shifts no other item.
    if (h264View_) add("IPred size", 6, settings_.m_bCBIPredVisible);
  }
  if (button) button->setChecked(true);
  const QPoint at = button ? button->mapToGlobal(QPoint(5, button->height() + 3)) : QCursor::pos();
  // exec returns when the menu closes, with null if nothing was chosen. The button is held down
  // for just that time.
  QAction* chosen = menu.exec(at);
  if (button) button->setChecked(false);
  const int item = chosen ? chosen->data().toInt() : 0;
  if (id == kColourSpaceDrop && item) {
    settings_.m_eVPresentMode = item - 1;
    PublishSettings(true);
  } else if (id == kZoomDrop && item) {
    settings_.m_nVideoScale = item;
    PublishSettings(false);
    if (files_->FileOpen()) bridge_->UpdateVideoWindowSize();
  } else if (id == kBitrateLinesDrop) {
    // The order must match the numbers given to add above: item 5, "MV size", flips kFlags[4],
    // which is m_bCBMVVisible.
    static constexpr int32_t AppSettings::*kFlags[] = {
        &AppSettings::m_bBRLinesAvgVisible, &AppSettings::m_bBRLinesMomVisible, &AppSettings::m_bBRLinesCurVisible,
        &AppSettings::m_bCBTCoeffVisible,   &AppSettings::m_bCBMVVisible,       &AppSettings::m_bCBIPredVisible};
    if (item) settings_.*kFlags[item - 1] = !(settings_.*kFlags[item - 1]);
    PublishSettings(false);
  }
  UpdateMenuAndToolbar();
}
