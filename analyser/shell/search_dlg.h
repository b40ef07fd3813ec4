#pragma once
// "Find": finds elements of the store by number, by offset in the file
// (decimal or hexadecimal) or by the text of their descriptions, or leaves
// visible only the elements whose description contains a text
// ("excerption"). The main window creates it once, hidden, and shows and
// hides it; results go back through searchResult. Text searches run on a
// 1 ms timer, one slice of elements per tick, so the window stays live and
// Stop works between slices.

#include <QDialog>
#include <QTimer>
#include <cstdint>

#include "analyser/shell/element_search.h"

class CElementStore;
class Prompter;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

class CSearchDlg : public QDialog {
  Q_OBJECT

 public:
  // The search modes, by the id of their radio button.
  enum Mode { kModeNumber = 1023, kModeOffset = 1024, kModeText = 1025, kModeExcerption = 1026 };

  // The prompter shows the messages; it must outlive the dialog.
  CSearchDlg(Prompter* prompter, QWidget* parent);

  // The elements to search; null while no file is open (text searches then
  // do not start).
  void SetStore(CElementStore* store) { store_ = store; }
  // Where the next text search starts: the list's first element, rewritten
  // whenever the list scrolls.
  void SetStartIndex(qint64 index) { search_.SetStartIndex(index); }

  // Find Next: runs the search of the selected mode.
  void OnFindNext();
  // F3 of the main window: Find Next when the mode is Text, else nothing.
  void FindNextText();
  // Stop: ends a running text search or excerption.
  void OnStop();
  // Ends a running search without a word (the searched file is replaced).
  void CancelSearch();

  Mode CurrentMode() const;
  bool IsSearching() const { return timer_.isActive(); }
  qint64 FoundIndex() const { return foundIndex_; }
  int FoundLine() const { return foundLine_; }

 signals:
  // A match to show (line 0 for number and offset searches), or -1 after an
  // excerption or a stopped one: the list shows from its first visible element.
  void searchResult(qint64 index, int line);

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void CreateControls();
  void EnableOptionsOf(int mode);
  void AddToHistory(const QString& text);
  void FindNumber(const QString& text);
  void FindOffset(const QString& text);
  void StartTextSearch(const QString& text, bool excerption);
  void OnTimer();
  void SearchEnded();
  void Report(qint64 index, int line);
  void Message(const char* text);
  void FocusCombo();

  Prompter* prompter_;
  CElementStore* store_ = nullptr;
  ElementTextSearch search_;
  QTimer timer_;
  qint64 foundIndex_ = 0;
  int foundLine_ = -1;

  QComboBox* findWhat_ = nullptr;        // 1033
  QRadioButton* numberRadio_ = nullptr;  // 1023
  QRadioButton* offsetRadio_ = nullptr;  // 1024
  QRadioButton* textRadio_ = nullptr;    // 1025
  QRadioButton* excerptionRadio_ = nullptr;  // 1026
  QCheckBox* hexBox_ = nullptr;          // 1027
  QCheckBox* upBox_ = nullptr;           // 1028
  QCheckBox* hiddenBox_ = nullptr;       // 1029
  QCheckBox* matchCaseBox_ = nullptr;    // 1030
  QCheckBox* skipBlanksBox_ = nullptr;   // 1031
  QCheckBox* plusBox_ = nullptr;         // 1032
  QPushButton* findNextButton_ = nullptr;  // 1
  QPushButton* closeButton_ = nullptr;     // 2
  QPushButton* stopButton_ = nullptr;      // 3
};
