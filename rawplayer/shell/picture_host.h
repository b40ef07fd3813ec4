#pragma once
// What the picture windows ask of the program around them: the main
// dialog answers for its inspector, its keys and its commands.

#include <QRect>
#include <vector>

#include "platform/gui/prompter.h"

class QWidget;

class PictureWindowHost {
 public:
  virtual ~PictureWindowHost() = default;
  // The mouse at picture point (x, y) of the window of `kind`; `native`
  // while that window shows the picture pixel for pixel.
  virtual void OnPictureMouse(int x, int y, int kind, bool native) = 0;
  // A wheel turn over a picture window steps a frame.
  virtual void OnPictureWheel(int delta) = 0;
  // The close box: the source window ends the program, the others close
  // the reference.
  virtual void OnPictureClose(int kind) = 0;
  // Esc over a picture window ends the program.
  virtual void OnPictureEscape() = 0;
  // Gives a window of the program the keys of the main dialog.
  virtual void AttachAccelerators(QWidget* window) = 0;
  virtual Prompter& Prompts() = 0;
  // The frames the reference and difference windows keep clear of where
  // the screen has room (the main dialog's and the inspector's).
  virtual std::vector<QRect> FramesToKeepClear() const { return {}; }
};
