#pragma once
// "Save": the file to write and the sections to write into it ("Stream
// info", "Program tree", "Visible packets", "Report"). OK writes the file
// and closes; when the file cannot be written it says "Can't save file!"
// and stays open with its settings.

#include <QDialog>

#include "analyser/shell/save_text.h"

class CElementStore;
class Prompter;
class QCheckBox;
class QLineEdit;
class QPushButton;

class CSaveDlg : public QDialog {
  Q_OBJECT

 public:
  // The store and the prompter must outlive the dialog.
  CSaveDlg(const QString& path, SaveContents contents, const CElementStore* store, Prompter* prompter,
           QWidget* parent);

  QString Path() const;
  SaveSections Sections() const;

 public slots:
  // OK: writes the file; closes the dialog only when that worked.
  void accept() override;

 private:
  void OnBrowse();

  SaveContents contents_;
  const CElementStore* store_;
  Prompter* prompter_;
  QLineEdit* path_ = nullptr;          // 1036
  QPushButton* browse_ = nullptr;      // 1041
  QCheckBox* streamInfo_ = nullptr;    // 1028
  QCheckBox* programTree_ = nullptr;   // 1029
  QCheckBox* visiblePackets_ = nullptr;  // 1027
  QCheckBox* report_ = nullptr;        // 1030
  QPushButton* ok_ = nullptr;          // 3
  QPushButton* cancel_ = nullptr;      // 2
};
