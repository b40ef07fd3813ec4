#pragma once
// "Find...": moves the main dialog to a picture given by its display-order
// number, its stream-order number, its byte offset or its time. The offset
// and the time are typed into masked edits. The dialog stays open after
// each search (Enter searches too) and shows the values of the picture
// reached. The search mode is the setting m_eFindSelect.

#include <QDialog>

#include "mainprog/shell/find/offset_mask_edit.h"
#include "mainprog/shell/find/time_mask_edit.h"

class FrameLookup;
class MainDialogPort;
class MaskLineEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CDlgFindFrame : public QDialog {
  Q_OBJECT

 public:
  // Neither is owned; both outlive the dialog.
  CDlgFindFrame(MainDialogPort* mainDialog, const FrameLookup* lookup, QWidget* parent = nullptr);

  // The search of the selected mode; nothing without a current picture.
  void Find();
  // The main dialog reports that a move ended: the edits show its picture.
  void FrameReached() { FillFromCurrentFrame(); }

  // Enter searches and keeps the dialog open.
  void accept() override { Find(); }

 private:
  void CreateControls();
  void SetMode(int mode);
  void SelectMode();
  void FillFromCurrentFrame();
  QWidget* EditOfMode(int mode) const;

  MainDialogPort* mainDialog_;
  const FrameLookup* lookup_;
  OffsetMaskEdit offsetModel_;
  TimeMaskEdit timeModel_;

  QRadioButton* radios_[4] = {};  // by mode: 1027, 1026, 1028, 1029
  QLineEdit* displayEdit_ = nullptr;  // 1030
  QLineEdit* streamEdit_ = nullptr;   // 1031
  MaskLineEdit* offsetEdit_ = nullptr;  // 1032
  MaskLineEdit* timeEdit_ = nullptr;    // 1033
  QPushButton* findButton_ = nullptr;   // 1025
};
