#pragma once
// The item model behind the tree-list control: two columns (name, value)
// filled from header-tree snapshots. Each snapshot is applied by handle:
// rows are inserted and removed only where handles appear and vanish, and
// changed names, values and colours are announced with dataChanged, so the
// view keeps its expansion, selection and scroll position across refreshes.

#include <QAbstractItemModel>
#include <QString>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "mainprog/views/tree/tree_snapshot.h"

class TreeListModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  // data() role answering whether a row is a construct line (drawn bold).
  static constexpr int kStructuralRole = Qt::UserRole + 1;

  explicit TreeListModel(QObject* parent = nullptr);
  ~TreeListModel() override;

  // Column titles and their horizontal alignment (header and cells).
  void SetColumn(int column, const QString& title, Qt::Alignment alignment);

  void Apply(const TreeSnapshotPtr& snapshot);
  // Rows of applied snapshots left out because their parent was unknown or
  // their handle repeated.
  int DroppedRows() const { return dropped_; }

  QModelIndex IndexOf(TreeHandle handle, int column = 0) const;
  TreeHandle HandleOf(const QModelIndex& index) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  struct Node {
    TreeHandle handle = kTreeRoot;
    Node* parent = nullptr;
    int row = 0;  // position among the parent's children
    std::vector<Node*> children;
    std::string name;  // converted when shown: most rows are never on screen
    std::string value;
    bool structural = false;
    uint32_t colour = 0;
  };

  Node* NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOfNode(const Node* node, int column = 0) const;
  void Renumber(Node* parent, size_t from);
  void Forget(Node* node);
  void RemoveRows(Node* parent, int first, int last);
  void InsertRows(Node* parent, int at, const std::vector<const TreeRow*>& rows);
  Node* MakeNode(const TreeRow& row, Node* parent);
  bool SameStructure(const TreeSnapshot& snapshot) const;
  void ApplyValues(const TreeSnapshot& snapshot);
  void ApplyStructure(const TreeSnapshot& snapshot);
  void RememberOrder(const TreeSnapshotPtr& snapshot);
  // Stores a row's texts and colour in its node; true when anything changed.
  static bool TakeRow(Node* node, const TreeRow& row);

  Node root_;
  std::unordered_map<TreeHandle, std::unique_ptr<Node>> nodes_;
  QString titles_[2];
  Qt::Alignment alignments_[2] = {Qt::AlignLeft, Qt::AlignLeft};
  int dropped_ = 0;
  // The last snapshot applied and its nodes in row order, so that a refresh
  // that changes only values and colours needs one pass and no look-ups.
  TreeSnapshotPtr last_;
  std::vector<Node*> order_;
};
