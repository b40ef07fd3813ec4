/*
 * Shows header-tree snapshots as a two-column item model and turns the difference between two
 * snapshots into model signals, so a view keeps its expansion and selection. `nodes_` owns the
 * nodes by handle; the children lists and `order_` hold plain pointers to them. Apply compares a
 * new snapshot with the remembered order: if handles and parents match, ApplyValues updates texts
 * and colours, otherwise ApplyStructure removes, inserts and then updates. RememberOrder must
 * follow either path, as the next comparison relies on it.
 */
#include "mainprog/shell/treelist/tree_list_model.h"

#include <QColor>
#include <QFont>

#include <algorithm>

#include "platform/gui/qt_color.h"

TreeListModel::TreeListModel(QObject* parent) : QAbstractItemModel(parent) {}
TreeListModel::~TreeListModel() = default;

// Columns other than 0 and 1 are ignored, since titles and alignments are kept for those two. The
// signal makes an attached header redraw.
void TreeListModel::SetColumn(int column, const QString& title, Qt::Alignment alignment) {
  if (column < 0 || column > 1) return;
  titles_[column] = title;
  alignments_[column] = alignment;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

// An invalid index stands for the invisible root, as is usual in Qt models, so callers need no
// special case for top-level rows.
TreeListModel::Node* TreeListModel::NodeOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<Node*>(index.internalPointer()) : const_cast<Node*>(&root_);
}

// The reverse of NodeOf: the root, or no node at all, becomes an invalid index. It trusts `row`,
// so Renumber must have run after any change to the children.
QModelIndex TreeListModel::IndexOfNode(const Node* node, int column) const {
  if (!node || node == &root_) return {};
  return createIndex(node->row, column, const_cast<Node*>(node));
}

// Looks the node up by handle without walking the tree; an unknown handle gives an invalid index.
QModelIndex TreeListModel::IndexOf(TreeHandle handle, int column) const {
  const auto it = nodes_.find(handle);
  return it == nodes_.end() ? QModelIndex() : IndexOfNode(it->second.get(), column);
}

TreeHandle TreeListModel::HandleOf(const QModelIndex& index) const { return NodeOf(index)->handle; }

QModelIndex TreeListModel::index(int row, int column, const QModelIndex& parent) const {
  const Node* p = NodeOf(parent);
  if (row < 0 || column < 0 || column > 1 || static_cast<size_t>(row) >= p->children.size()) return {};
  return createIndex(row, column, p->children[static_cast<size_t>(row)]);
}

QModelIndex TreeListModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  return IndexOfNode(NodeOf(child)->parent);
}

int TreeListModel::rowCount(const QModelIndex& parent) const {
  // Children hang under column 0 only; reporting them under column 1 too would show a view the
  // same subtree twice.
  if (parent.isValid() && parent.column() != 0) return 0;
  return static_cast<int>(NodeOf(parent)->children.size());
}

int TreeListModel::columnCount(const QModelIndex&) const { return 2; }

QVariant TreeListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const Node* node = NodeOf(index);
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(index.column() == 0 ? node->name : node->value);
    case Qt::ForegroundRole:
      return ToQColor(node->colour);
    case Qt::FontRole:
      if (node->structural) {
        QFont bold;
        bold.setBold(true);
        return bold;
      }
      return {};
    case Qt::TextAlignmentRole:
      // One alignment per column, shared by its cells and by the header title.
      return QVariant::fromValue(alignments_[index.column()] | Qt::AlignVCenter);
    case kStructuralRole:
      return node->structural;
    default:
      return {};
  }
}

QVariant TreeListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section > 1) return {};
  if (role == Qt::DisplayRole) return titles_[section];
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(alignments_[section] | Qt::AlignVCenter);
  return {};
}

Qt::ItemFlags TreeListModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// Each node stores its own row, so parent() and IndexOfNode need no search among siblings. The
// price is this pass over the rows behind every insertion or removal.
void TreeListModel::Renumber(Node* parent, size_t from) {
  for (size_t i = from; i < parent->children.size(); ++i) parent->children[i]->row = static_cast<int>(i);
}

// Destroys a node and its whole subtree. Children are put on the list before the erase, because
// that frees the node whose list is being read. The parent's children list still holds the dead
// pointer afterwards, and the caller must erase it.
void TreeListModel::Forget(Node* node) {
  std::vector<Node*> doomed{node};
  while (!doomed.empty()) {
    Node* n = doomed.back();
    doomed.pop_back();
    doomed.insert(doomed.end(), n->children.begin(), n->children.end());
    nodes_.erase(n->handle);
  }
}

void TreeListModel::RemoveRows(Node* parent, int first, int last) {
  // Must come before anything is freed, since views still ask about the rows while they handle
  // this signal.
  beginRemoveRows(IndexOfNode(parent), first, last);
  for (int i = first; i <= last; ++i) Forget(parent->children[static_cast<size_t>(i)]);
  parent->children.erase(parent->children.begin() + first, parent->children.begin() + last + 1);
  // Has to be done before endRemoveRows, when views begin to ask for indexes again.
  Renumber(parent, static_cast<size_t>(first));
  endRemoveRows();
}

// Creates the node and hands it to `nodes_`, but does not link it into the parent's children; the
// caller does that. The handle must not be in use, or the assignment would destroy the node that
// has it.
TreeListModel::Node* TreeListModel::MakeNode(const TreeRow& row, Node* parent) {
  auto node = std::make_unique<Node>();
  node->handle = row.handle;
  node->parent = parent;
  node->name = row.name;
  node->value = row.value;
  node->structural = row.structural;
  node->colour = row.colour;
  Node* raw = node.get();
  nodes_[row.handle] = std::move(node);
  return raw;
}

// Inserts a run of neighbours under one parent with a single signal. The run must not be empty:
// with no rows the last row announced would be at - 1.
void TreeListModel::InsertRows(Node* parent, int at, const std::vector<const TreeRow*>& rows) {
  beginInsertRows(IndexOfNode(parent), at, at + static_cast<int>(rows.size()) - 1);
  std::vector<Node*> made;
  made.reserve(rows.size());
  for (const TreeRow* row : rows) made.push_back(MakeNode(*row, parent));
  parent->children.insert(parent->children.begin() + at, made.begin(), made.end());
  Renumber(parent, static_cast<size_t>(at));
  endInsertRows();
}

// Copies a row's texts, flag and colour into the node and tells whether anything differed, so
// unchanged rows cause no repaint.
bool TreeListModel::TakeRow(Node* node, const TreeRow& row) {
  if (node->name == row.name && node->value == row.value && node->structural == row.structural &&
      node->colour == row.colour)
    return false;
  node->name = row.name;
  node->value = row.value;
  node->structural = row.structural;
  node->colour = row.colour;
  return true;
}

// A null snapshot changes nothing, not even the remembered order.
void TreeListModel::Apply(const TreeSnapshotPtr& snapshot) {
  if (!snapshot) return;
  if (SameStructure(*snapshot))
    ApplyValues(*snapshot);
  else
    ApplyStructure(*snapshot);
  RememberOrder(snapshot);
}

// Compares handles and parents position by position, which works because both lists are depth
// first. If rows were dropped last time, `order_` is shorter than that snapshot, so applying it
// again takes the structural path.
bool TreeListModel::SameStructure(const TreeSnapshot& snapshot) const {
  if (!last_ || order_.size() != snapshot.rows.size()) return false;
  for (size_t i = 0; i < order_.size(); ++i)
    if (order_[i]->handle != snapshot.rows[i].handle || order_[i]->parent->handle != snapshot.rows[i].parent)
      return false;
  return true;
}

void TreeListModel::ApplyValues(const TreeSnapshot& snapshot) {
  // Changed rows are announced in runs of neighbours under one parent.
  Node* runParent = nullptr;
  // Example: rows 0 and 1 of a parent changed and row 2 did not, but row 3 did. That gives two
  // signals, 0 to 1 and 3 to 3.
  int runFirst = -1, runLast = -1;
  const auto flush = [&] {
    if (runParent)
      emit dataChanged(createIndex(runFirst, 0, runParent->children[static_cast<size_t>(runFirst)]),
                       createIndex(runLast, 1, runParent->children[static_cast<size_t>(runLast)]));
    runParent = nullptr;
  };
  for (size_t i = 0; i < order_.size(); ++i) {
    Node* node = order_[i];
    if (!TakeRow(node, snapshot.rows[i])) continue;
    // A run ends when the parent changes or a row is skipped. The order is depth first, so a
    // changed child between two siblings also splits their run.
    if (runParent != node->parent || node->row != runLast + 1) {
      flush();
      runParent = node->parent;
      runFirst = node->row;
    }
    runLast = node->row;
  }
  flush();
}

// Lists the nodes depth first as they now stand in the model, not as the snapshot had them, so
// dropped rows are left out. The plain pointers stay valid until the next structural change, after
// which the list must be built anew.
void TreeListModel::RememberOrder(const TreeSnapshotPtr& snapshot) {
  last_ = snapshot;
  order_.clear();
  order_.reserve(nodes_.size());
  // Each entry holds a parent and the position of its next child; an explicit stack spares deep
  // trees the recursion.
  std::vector<std::pair<const Node*, size_t>> stack{{&root_, 0}};
  while (!stack.empty()) {
    auto& [parent, next] = stack.back();
    if (next == parent->children.size()) {
      stack.pop_back();
      continue;
    }
    // Position and node are taken before the push below, which may move the stack's storage and
    // leave `parent` and `next` dangling.
    Node* node = parent->children[next++];
    order_.push_back(node);
    if (!node->children.empty()) stack.push_back({node, 0});
  }
}

// Brings the model to a snapshot with other rows or another order. Removals come first, so that a
// handle which moved to another parent is free again when it is inserted there.
void TreeListModel::ApplyStructure(const TreeSnapshot& shot) {
  const TreeSnapshot* snapshot = &shot;

  // What the snapshot wants: each row by handle, and each parent's children
  // in order. Rows whose parent is unknown (or comes later), and repeated
  // handles, are dropped.
  std::unordered_map<TreeHandle, const TreeRow*> wanted;
  std::unordered_map<TreeHandle, std::vector<const TreeRow*>> wantedChildren;
  // A parent is listed when its first child turns up. Its own row came earlier, so a parent's
  // parent is always listed before it, and the lookups with `at` below find a node already made.
  std::vector<TreeHandle> parentsInOrder{kTreeRoot};
  wanted.reserve(snapshot->rows.size());
  for (const TreeRow& row : snapshot->rows) {
    if (row.handle == kTreeRoot || wanted.count(row.handle) ||
        (row.parent != kTreeRoot && !wanted.count(row.parent))) {
      // The children of a dropped row are dropped too, because their parent never enters `wanted`.
      // The count adds up over calls.
      ++dropped_;
      continue;
    }
    wanted[row.handle] = &row;
    auto& siblings = wantedChildren[row.parent];
    if (siblings.empty() && row.parent != kTreeRoot) parentsInOrder.push_back(row.parent);
    siblings.push_back(&row);
  }

  if (nodes_.empty()) {
    // A first fill: one reset instead of one insertion per parent.
    beginResetModel();
    for (TreeHandle p : parentsInOrder) {
      Node* parent = p == kTreeRoot ? &root_ : nodes_.at(p).get();
      for (const TreeRow* row : wantedChildren[p]) parent->children.push_back(MakeNode(*row, parent));
      Renumber(parent, 0);
    }
    endResetModel();
    return;
  }

  // 1. Rows whose handle vanished, or that moved to another parent, go with
  //    their subtrees; runs of neighbouring rows go in one removal.
  std::vector<Node*> parents{&root_};
  while (!parents.empty()) {
    Node* parent = parents.back();
    parents.pop_back();
    // Going backwards keeps the rows still to be visited at their numbers. With A, B, C, D where B
    // and C vanish: D is kept, rows 1 to 2 go in one removal, and the walk continues at A.
    for (int i = static_cast<int>(parent->children.size()) - 1; i >= 0;) {
      const auto keep = [&](const Node* n) {
        const auto it = wanted.find(n->handle);
        return it != wanted.end() && it->second->parent == parent->handle;
      };
      if (keep(parent->children[static_cast<size_t>(i)])) {
        // Only kept rows are queued, so no pointer on the list belongs to a subtree that was
        // removed.
        parents.push_back(parent->children[static_cast<size_t>(i)]);
        --i;
        continue;
      }
      int first = i;
      while (first > 0 && !keep(parent->children[static_cast<size_t>(first - 1)])) --first;
      RemoveRows(parent, first, i);
      i = first - 1;
    }
  }

  // 2. Each parent's children brought to the wanted order, parents before
  //    their children: new handles are inserted in runs; a kept row standing
  //    out of order (which a header tree never makes) is removed and comes
  //    back as new.
  for (TreeHandle p : parentsInOrder) {
    Node* parent = p == kTreeRoot ? &root_ : nodes_.at(p).get();
    const std::vector<const TreeRow*>& want = wantedChildren[p];
    // `i` walks the wanted rows and `j` the present ones; everything before `j` is already in its
    // final place.
    size_t i = 0, j = 0;
    while (i < want.size()) {
      if (j < parent->children.size() && parent->children[j]->handle == want[i]->handle) {
        ++i;
        ++j;
      } else if (nodes_.count(want[i]->handle)) {
        // The wanted row exists but stands further on, so the row at `j` gives way. From A, B, C
        // to C, A, B: A and B are removed, C matches, then A and B return as one new run.
        RemoveRows(parent, static_cast<int>(j), static_cast<int>(j));
      } else {
        std::vector<const TreeRow*> run;
        while (i < want.size() && !nodes_.count(want[i]->handle)) run.push_back(want[i++]);
        InsertRows(parent, static_cast<int>(j), run);
        j += run.size();
      }
    }
    // Whatever stands behind the last wanted row is surplus.
    if (j < parent->children.size())
      RemoveRows(parent, static_cast<int>(j), static_cast<int>(parent->children.size()) - 1);
  }

  // 3. Changed texts and colours, announced in runs of neighbouring rows.
  for (TreeHandle p : parentsInOrder) {
    Node* parent = p == kTreeRoot ? &root_ : nodes_.at(p).get();
    int runFirst = -1, runLast = -1;
    const auto flush = [&] {
      if (runFirst >= 0)
        emit dataChanged(createIndex(runFirst, 0, parent->children[static_cast<size_t>(runFirst)]),
                         createIndex(runLast, 1, parent->children[static_cast<size_t>(runLast)]));
      runFirst = runLast = -1;
    };
    for (Node* node : parent->children) {
      // Rows inserted in step 2 already hold the snapshot's values and so cause no signal here.
      if (TakeRow(node, *wanted.at(node->handle))) {
        if (runFirst < 0) runFirst = node->row;
        runLast = node->row;
      } else {
        flush();
      }
    }
    flush();
  }
}
