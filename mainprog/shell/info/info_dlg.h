#pragma once
// CDlgInfo: "Info...", the tool window beside the main dialog with the
// pages "File", "Picture", "Headers" and "MB". The producers (through the
// main dialog and the engine bridge) ask which pages they should fill and
// hand in texts and header-tree snapshots; the window shows them.

#include <QWidget>

#include "mainprog/shell/info/info_pages.h"
#include "mainprog/shell/main_dialog_port.h"
#include "mainprog/views/tree/tree_snapshot.h"

class CTreeListCtrl;
class QPlainTextEdit;
class QTabWidget;

class CDlgInfo : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMinimumWidth = 401;
  static constexpr int kMinimumHeight = 473;

  // Placed and sized from the settings, on the tab they name.
  explicit CDlgInfo(MainDialogPort* owner, QWidget* parent = nullptr);

  bool WantsPage(InfoPage page, bool force) const { return pages_.WantsPage(page, force); }
  const InfoPages& Pages() const { return pages_; }
  CTreeListCtrl* HeadersTree() const { return tree_; }
  QPlainTextEdit* PageEdit(InfoPage page) const;

  // Stores the place and size in the settings (at the end of the run).
  void SavePlacement() const;

 public slots:
  // The text of File, Picture or MB; shown at the next RefreshPages.
  void SetPageText(int page, const QString& text);
  void SetHeaders(const TreeSnapshotPtr& snapshot);
  // Each text page whose edit differs from its text is brought up to date.
  void RefreshPages();
  // The file was closed: File and MB are emptied, Picture kept.
  void ClearPages();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowCurrentPage(int index);
  QPlainTextEdit* MakeTextPage(int id);

  MainDialogPort* owner_;
  InfoPages pages_;
  QTabWidget* tabs_;
  QPlainTextEdit* file_;
  QPlainTextEdit* picture_;
  QPlainTextEdit* mb_;
  CTreeListCtrl* tree_;
};
