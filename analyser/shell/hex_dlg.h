#pragma once
// "HEX Viewer": the raw bytes of the analysed file, one page of 192 at a
// time, read through a handle of its own. The user pages with the scroll
// bar, the keys and the wheel, jumps to an offset ("Navigate to", decimal or
// hexadecimal), searches forward for a byte string ("Find"), and reads a
// byte's offset, decimal and binary value in the caption by pointing at it
// (a click freezes the read-out). Enter acts in the field that has the focus
// and never closes the viewer.

#include <QDialog>
#include <QFont>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <vector>

#include "analyser/shell/hex_file.h"
#include "analyser/shell/hex_page.h"

class Prompter;
class QCheckBox;
class QLineEdit;
class QPainter;
class QPushButton;
class QScrollBar;

// Paints a page with a frame round `frameCell` (none when -1), in the
// page's own coordinates. Null for a file that could not be opened: the
// white ground with `failure`, the text that says why.
void PaintHexPage(QPainter& painter, const hex_page::PageText* page, int frameCell, const QFont& font,
                  const QString& failure = QString());

class CHexDlg : public QDialog {
  Q_OBJECT

 public:
  // The prompter shows the messages; it must outlive the dialog.
  CHexDlg(const QString& filePath, Prompter* prompter, QWidget* parent);

  // Moves the page to `position` (limited to the file when shown) and
  // forgets the pointed cell.
  void SetPosition(int64_t position);
  // Shows the page at the current position again, read from the file.
  void PaintPage();
  // "Navigate to" and "Find" (their GO buttons, or Enter in their fields).
  void Navigate();
  void FindBytes();

  int64_t PagePosition() const { return pagePosition_; }
  int64_t FileSize() const { return file_.Size(); }
  // Why the file could not be opened when the viewer last came up (the page
  // says so); empty while it is open.
  const QString& OpenFailure() const { return openFailure_; }
  // The byte of the page under the pointer, -1 for none.
  int PointedCell() const { return pointedCell_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  class PageWidget;
  friend class PageWidget;

  void CreateControls();
  void ReopenFile();
  // Paging, navigation and search start from a fresh read-out.
  void ForgetPointer();
  void PageTo(int64_t position);
  void OnScrollAction(int action);
  bool HandleKey(int key, QWidget* focus);
  // The pointer moved over the page (or left it: -1, -1), or clicked it.
  void PointerMoved(QPoint point);
  void PointerClicked();
  void ShowCellUnderPointer();

  QString filePath_;
  Prompter* prompter_;
  CHexFile file_;
  QString openFailure_;
  int64_t pagePosition_ = 0;
  std::vector<uint8_t> pageBytes_;
  hex_page::PageText pageText_;
  bool frozen_ = false;
  QPoint pointer_{-1, -1};
  int pointedCell_ = -1;

  PageWidget* page_ = nullptr;
  QScrollBar* scrollBar_ = nullptr;       // 1034
  QCheckBox* hexBox_ = nullptr;           // 1027
  QLineEdit* navigateEdit_ = nullptr;     // 1036
  QLineEdit* findEdit_ = nullptr;         // 1037
  QPushButton* navigateButton_ = nullptr; // 1038
  QPushButton* findButton_ = nullptr;     // 1029
};
