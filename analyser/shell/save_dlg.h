#pragma once
// "Save": the file to write and the sections to write into it ("Stream
// info", "Program tree", "Visible packets", "Report"). OK writes the file
// and closes; when the file cannot be written it says "Can't save file!"
// and stays open with its settings. The elements go out in slices on the
// event loop, the caption showing how far ("Save ( 42.0 % )") under a busy
// cursor; Cancel or the close box stops the writing and removes the
// unfinished file.

#include <QDialog>
#include <QTimer>

#include "analyser/shell/save_text.h"
#include "analyser/shell/save_writer.h"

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

  ~CSaveDlg() override;

  QString Path() const;
  SaveSections Sections() const;
  bool IsWriting() const { return writer_.IsWriting(); }

 public slots:
  // OK: starts writing the file; the dialog closes once it is written.
  void accept() override;
  // Cancel: stops any writing (the unfinished file is removed) and closes.
  void reject() override;

 signals:
  // The elements are about to be read in slices, and no longer are: nothing
  // may add elements in between.
  void writingStarted();
  void writingEnded();

 private:
  void OnBrowse();
  void WriteSlices();
  void EndWriting();
  void ShowWriting(bool writing);

  SaveTextWriter writer_;
  QTimer sliceTimer_;
  bool busy_ = false;  // the busy cursor is set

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
