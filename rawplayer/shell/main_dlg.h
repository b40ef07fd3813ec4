#pragma once
// The main dialog "Frandor...": the open file's fields, the frame slider,
// the stepping and playback buttons and the inspector button; it owns the
// picture document, its windows, the inspector and the settings, and
// answers every key of the program.

#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "rawplayer/model/viewer_settings.h"
#include "rawplayer/model/yuv_picture.h"
#include "rawplayer/shell/picture_host.h"
#include "rawplayer/shell/picture_views.h"

class CFrameSlider;
class FrameWatch;
class CGoldenEye;
class QLineEdit;
class QPushButton;

enum PlayDirection : int { kForward = 0, kBackward = 1 };

class CQorvDlg : public QDialog, public PictureWindowHost {
 public:
  // The filter of the open dialogs.
  static const QString kFileFilter;

  // `commandLineFile` opens when the dialog first shows; a null prompter
  // means the real dialogs.
  explicit CQorvDlg(const QString& commandLineFile = QString(), std::unique_ptr<Prompter> prompter = nullptr,
                    QWidget* parent = nullptr);
  ~CQorvDlg() override;

  // Opens a source file as the open button does; false when it did not open.
  bool Open(const QString& path);
  // Closes the reference, then opens `path` as the reference.
  bool OpenOriginal(const QString& path);
  void CloseOriginal();
  const QString& OriginalPath() const { return originalPath_; }

  void Play(int direction);
  void Stop();
  // Seeks frame n and shows it on the slider and in the frame field.
  void SeekAndUpdate(int n);
  void WheelStep(int delta);
  void ToggleInspector();
  void RefreshInspector();
  // A key of the program's table; nothing happens while no file is open.
  void OnAccelerator(int command, QWidget* from);

  bool IsPlaying() const { return playing_; }
  int Direction() const { return direction_; }
  bool FileOpen() const { return fileOpen_; }
  const QTimer& PlaybackTimer() const { return timer_; }
  CYuvPicture& Document() { return doc_; }
  CPictureViews& Views() { return views_; }
  CGoldenEye* Inspector() const { return inspector_; }
  ViewerSettings& Settings() { return settings_; }

  // Runs the parameter dialog on the settings for a file without a header;
  // tests replace it.
  std::function<void(ViewerSettings*)> parameterDialog;
  // A window's frame as the window system has it; tests stand in for one.
  std::function<QRect(const QWidget*)> frameOf;

  // PictureWindowHost
  void OnPictureMouse(int x, int y, int kind, bool native) override;
  void OnPictureWheel(int delta) override { WheelStep(delta); }
  void OnPictureClose(int kind) override;
  void OnPictureEscape() override { reject(); }
  void AttachAccelerators(QWidget* window) override;
  Prompter& Prompts() override { return *prompter_; }
  std::vector<QRect> FramesToKeepClear() const override;

  // Cancel, Esc and the close box: the settings are saved and the program ends.
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void BuildControls();
  void ApplySettings();
  void EnableControls(bool enabled);
  void UpdateSlider();
  void PlayStep();
  void CloseFile();
  void PlaceInspector();
  // What the window system's frame adds to a window (nothing before it has
  // framed it).
  QSize Decoration(const QWidget* window) const;
  // Where a new source window with a frame of `sourceFrame` goes: wholly on
  // the screen and clear of the dialog and the inspector, or the dialog
  // moves clear of it. `lastSource` is where the previous one stood.
  QPoint PlaceForSource(QSize sourceFrame, std::optional<QPoint> lastSource);
  // The inspector's frame size, the dialog's frame standing for its own
  // until it has one.
  QSize InspectorFrameSize() const;
  QRect ScreenArea() const;
  // The source window placed again, where it stands, with the frames known
  // now.
  void PlaceAgain();
  void OnSliderReleased();
  // A file whose last picture is cut: the bytes left out are said.
  void WarnOfCutPicture(const PictureFile& file);

  std::unique_ptr<Prompter> prompter_;
  CYuvPicture doc_;
  ViewerSettings settings_;
  CPictureViews views_;
  QString commandLineFile_;
  QString originalPath_;
  CGoldenEye* inspector_ = nullptr;
  bool playing_ = false;
  int direction_ = kForward;
  QTimer timer_;
  bool fileOpen_ = false;
  bool shown_ = false;
  bool ended_ = false;
  // Places the open source window again as the window system's frames come.
  FrameWatch* frameWatch_ = nullptr;

  QLineEdit* path_;
  QPushButton* open_;
  QPushButton* close_;
  QLineEdit* format_;
  QLineEdit* resolution_;
  QLineEdit* rate_;
  CFrameSlider* slider_;
  QPushButton* stop_;
  QPushButton* next_;
  QPushButton* previous_;
  QPushButton* playForward_;
  QPushButton* playBackward_;
  QPushButton* last_;
  QPushButton* first_;
  QLineEdit* current_;
  QLineEdit* lastIndex_;
  QPushButton* inspectorButton_;
};

// The format field's text for a format code.
QString FormatText(int format);
