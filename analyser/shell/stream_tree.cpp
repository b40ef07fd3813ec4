/*
 * Turns the stream table into a tree of check-box items and reads the boxes back as flags for the
 * filter. Build adds one stream item per table entry, so streamItems_[i] belongs to entry i even
 * after the item moves under a programme node, and TakeChecks returns its flags in that order. A
 * click only notes the item and restarts a timer; TakeChecks later passes that click on. The tree
 * reports changed items as clicks, so the code blocks its signals while it changes items itself.
 */
#include "analyser/shell/stream_tree.h"

#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>

namespace {

// Each click restarts the timer, so the delay counts from the last click of a series.
constexpr int kClickDelayMs = 100;

// A null item reads as unchecked, which covers a missing PSI node and a missing third level.
bool IsChecked(const QTreeWidgetItem* item) { return item && item->checkState(0) == Qt::Checked; }

void SetChecked(QTreeWidgetItem* item, bool checked) {
  if (item) item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

QTreeWidgetItem* FirstChild(const QTreeWidgetItem* item) {
  return item && item->childCount() > 0 ? item->child(0) : nullptr;
}

// A stream item and the two levels under it.
void SetStreamChecks(QTreeWidgetItem* stream, bool checked) {
  // Transport streams have two levels below them. Program and system streams have one, so the last
  // call gets null and does nothing.
  SetChecked(stream, checked);
  SetChecked(FirstChild(stream), checked);
  SetChecked(FirstChild(FirstChild(stream)), checked);
}

}  // namespace

CStreamTree::CStreamTree(QTreeWidget* tree, QObject* parent) : QObject(parent), tree_(tree) {
  clickTimer_.setSingleShot(true);
  clickTimer_.setInterval(kClickDelayMs);
  connect(&clickTimer_, &QTimer::timeout, this, &CStreamTree::checksClicked);
  // A click on an item, or its check box toggled by mouse or key.
  connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { OnItemClicked(item); });
  connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { OnItemClicked(item); });
}

// One toggle by mouse can raise both itemChanged and itemClicked; the restarted timer merges them
// into one checksClicked.
void CStreamTree::OnItemClicked(QTreeWidgetItem* item) {
  clicked_ = item;
  QSignalBlocker blocker(tree_);
  tree_->setCurrentItem(item);
  clickTimer_.start();
}

void CStreamTree::Clear() {
  // A click still waiting for its answer belongs to the old tree and must not be reported after it
  // is gone.
  clickTimer_.stop();
  QSignalBlocker blocker(tree_);
  // This deletes the items, so each stored item pointer has to be dropped below.
  tree_->clear();
  table_ = StreamTable();
  programs_.clear();
  streamItems_.clear();
  programItems_.clear();
  psiItem_ = nullptr;
  clicked_ = nullptr;
  built_ = false;
}

QTreeWidgetItem* CStreamTree::AddItem(QTreeWidgetItem* parent, const std::string& text, qint64 data, bool checkable) {
  auto* item = new QTreeWidgetItem(parent);
  item->setText(0, QString::fromStdString(text));
  item->setData(0, Qt::UserRole, data);
  if (checkable) {
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Checked);
  } else {
    // Qt items carry this flag by default. SetAllChecks goes by it, and setting a state on the
    // item would give it a box.
    item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
  }
  return item;
}

void CStreamTree::AddStream(QTreeWidgetItem* root, size_t i) {
  const StreamEntry& s = table_.entries[i];
  QTreeWidgetItem* stream = nullptr;
  switch (table_.kind) {
    case CAnalysisSession::kStreamTransport: {
      stream = AddItem(root, TransportItemText(s.key), s.key);
      QTreeWidgetItem* pes = AddItem(stream, PesItemText(s.streamId, 0), static_cast<qint64>(i));
      AddItem(pes, s.description, 0);
      break;
    }
    case CAnalysisSession::kStreamProgram:
      stream = AddItem(root, PesItemText(s.streamId, s.subStreamId), static_cast<qint64>(i));
      AddItem(stream, s.description, 0);
      break;
    default:
      stream = AddItem(root, SystemItemText(s.streamId), s.streamId);
      AddItem(stream, s.description, 0);
      break;
  }
  // GroupStreams and StreamItem look items up by entry index, so entries must be added in table
  // order.
  streamItems_.push_back(stream);
}

void CStreamTree::GroupStreams(QTreeWidgetItem* root) {
  for (const ProgramNode& node : programs_) {
    QTreeWidgetItem* item = AddItem(root, node.name, 0);
    // The node that ended the grouping is shown, but a click on it passes nothing to its streams.
    if (node.counted) programItems_.push_back(item);
    for (size_t i : node.streams) {
      QTreeWidgetItem* stream = streamItems_[i];
      // addChild takes only an item without a parent; removeChild detaches the stream without
      // deleting it.
      if (QTreeWidgetItem* parent = stream->parent()) parent->removeChild(stream);
      item->addChild(stream);
    }
  }
}

bool CStreamTree::Build(const CElementStore& store, CAnalysisSession::StreamKind kind) {
  if (built_) return true;
  if (store.Count() == 0) return false;
  Clear();
  QSignalBlocker blocker(tree_);
  table_ = BuildStreamTable(store, kind);
  const std::string rootText = RootItemText(kind);
  if (rootText.empty()) return false;
  if (!table_.IsMultiplex()) {
    AddItem(tree_->invisibleRootItem(), rootText, 0, false);
    return false;
  }

  QTreeWidgetItem* root = AddItem(tree_->invisibleRootItem(), rootText, 0);
  // Runs one step past the last entry, so that with 3 streams a psiPosition of 3 still places PSI
  // after them.
  for (size_t i = 0; i <= table_.entries.size(); ++i) {
    if (table_.hasPsi && table_.psiPosition == i) psiItem_ = AddItem(root, "PSI", 0);
    if (i < table_.entries.size()) AddStream(root, i);
  }
  if (table_.kind == CAnalysisSession::kStreamTransport) {
    programs_ = GroupPrograms(store, table_);
    GroupStreams(root);
  }
  root->setExpanded(true);
  for (QTreeWidgetItem* program : programItems_) program->setExpanded(true);
  for (QTreeWidgetItem* stream : streamItems_) {
    stream->setExpanded(true);
    if (QTreeWidgetItem* child = FirstChild(stream)) {
      child->setExpanded(true);
      if (QTreeWidgetItem* grandchild = FirstChild(child)) grandchild->setExpanded(true);
    }
  }
  // With no stream found the root stays, but the next call clears it and scans again.
  built_ = !table_.entries.empty();
  return built_;
}

TreeChecks CStreamTree::TakeChecks() {
  QSignalBlocker blocker(tree_);
  // A programme node passes its state to its streams.
  if (clicked_ && std::find(programItems_.begin(), programItems_.end(), clicked_) != programItems_.end()) {
    const bool checked = IsChecked(clicked_);
    for (QTreeWidgetItem* stream : streamItems_)
      if (stream->parent() == clicked_) SetStreamChecks(stream, checked);
  }
  // The click is used up, so a second call does not overwrite boxes changed since.
  clicked_ = nullptr;
  // A collapsed stream passes its state to the items under it; an expanded
  // one keeps theirs.
  for (QTreeWidgetItem* stream : streamItems_)
    if (stream->childCount() > 0 && !stream->isExpanded()) SetStreamChecks(stream, IsChecked(stream));

  TreeChecks checks;
  checks.root = IsChecked(tree_->topLevelItem(0));
  checks.psi = IsChecked(psiItem_);
  for (QTreeWidgetItem* stream : streamItems_) {
    QTreeWidgetItem* child = FirstChild(stream);
    checks.streams.push_back({IsChecked(stream), IsChecked(child), IsChecked(FirstChild(child))});
  }
  return checks;
}

void CStreamTree::SetAllChecks(bool checked) {
  QSignalBlocker blocker(tree_);
  for (QTreeWidgetItemIterator it(tree_); *it; ++it)
    if ((*it)->flags() & Qt::ItemIsUserCheckable) SetChecked(*it, checked);
}

QTreeWidgetItem* CStreamTree::StreamItem(size_t i) const { return i < streamItems_.size() ? streamItems_[i] : nullptr; }
