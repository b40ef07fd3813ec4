#pragma once
// The stream tree of the main window (control 1011, "Show Packets"): the
// streams of the stream table as check-box items, grouped under programme
// nodes in transport streams. It is built once per file, at the first stop
// of the parse that finds a stream; its check boxes then decide which
// elements the list shows. A click on an item is answered 100 ms later
// (checksClicked), as the user may click on.

#include <QObject>
#include <QTimer>
#include <string>
#include <vector>

#include "analyser/model/analysis_session.h"
#include "analyser/model/element_store.h"
#include "analyser/shell/save_text.h"
#include "analyser/shell/stream_filter.h"
#include "analyser/shell/stream_table.h"

class QTreeWidget;
class QTreeWidgetItem;

class CStreamTree : public QObject {
  Q_OBJECT

 public:
  // The tree control stays the caller's.
  explicit CStreamTree(QTreeWidget* tree, QObject* parent = nullptr);

  // Empties the tree for a new file.
  void Clear();
  // Builds the tree from the store unless it is built; true when it holds a
  // stream afterwards. An elementary stream gets only its root.
  bool Build(const CElementStore& store, CAnalysisSession::StreamKind kind);
  bool IsBuilt() const { return built_; }

  const StreamTable& Table() const { return table_; }
  const std::vector<ProgramNode>& Programs() const { return programs_; }

  // The check boxes as the filter reads them, after passing a clicked
  // programme node's state to its streams and a collapsed stream's state to
  // the items under it.
  TreeChecks TakeChecks();
  // Show All / Hide All: every item of the tree.
  void SetAllChecks(bool checked);
  // The tree as text, for the saved file.
  std::string Text() const { return StreamTreeText(table_, programs_); }

  // Items, for tests: the stream item of entry i (null past the entries).
  QTreeWidgetItem* StreamItem(size_t i) const;

 signals:
  // The user clicked an item; its check box may have changed.
  void checksClicked();

 private:
  void OnItemClicked(QTreeWidgetItem* item);
  QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const std::string& text, qint64 data, bool checkable = true);
  void AddStream(QTreeWidgetItem* root, size_t i);
  void GroupStreams(QTreeWidgetItem* root);

  QTreeWidget* tree_;
  QTimer clickTimer_;
  StreamTable table_;
  std::vector<ProgramNode> programs_;
  std::vector<QTreeWidgetItem*> streamItems_;
  std::vector<QTreeWidgetItem*> programItems_;  // counted programme nodes
  QTreeWidgetItem* psiItem_ = nullptr;
  QTreeWidgetItem* clicked_ = nullptr;
  bool built_ = false;
};
