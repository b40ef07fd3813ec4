/*
 * Turns the metric list and a stored selection string into checkable tree rows, and the rows'
 * check marks back into such a string. Between the two the tree alone holds the choice, so a
 * caller keeps no list of its own.
 */
#include "qualitycmp/shell/dialogs/metric_tree.h"

#include <QTreeWidget>

#include "qualitycmp/core/metric_plugins.h"

void FillMetricTree(QTreeWidget* tree, const std::string& folder, const std::string& selection) {
  tree->clear();
  std::vector<MetricTreeItem> items = MetricTree(ReadMetricList(folder + "/Metrics.ini"), folder, selection);
  if (items.size() > kMaxMetricTreeItems) {
    items.resize(kMaxMetricTreeItems);
    bool any = false;
    for (const auto& item : items) any = any || item.checked;
    // The cut can drop the only checked item, as when the selection names just the 101st metric.
    // The first one is then checked so that a refilled tree still has a choice.
    if (!any) items.front().checked = true;
  }
  for (const auto& item : items) {
    auto* row = new QTreeWidgetItem(tree, {QString::fromStdString(item.name)});
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(0, item.checked ? Qt::Checked : Qt::Unchecked);
  }
}

void CheckAllMetrics(QTreeWidget* tree, bool checked) {
  for (int k = 0; k < tree->topLevelItemCount(); ++k)
    tree->topLevelItem(k)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

std::string CheckedMetrics(const QTreeWidget* tree) {
  std::vector<MetricTreeItem> items;
  for (int k = 0; k < tree->topLevelItemCount(); ++k) {
    const QTreeWidgetItem* row = tree->topLevelItem(k);
    items.push_back({row->text(0).toStdString(), row->checkState(0) == Qt::Checked});
  }
  return SelectionString(items);
}
