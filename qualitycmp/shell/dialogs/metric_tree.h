#pragma once
// The check-box tree of metrics in the settings and add-task dialogs: one
// root item per metric of "Metrics.ini" whose plug-in file is in the
// folder, checked by the stored selection.

#include <string>

class QTreeWidget;

// The host's plug-in table has room for this many metrics.
inline constexpr int kMaxMetricTreeItems = 100;

// Empties the tree and fills it; the first item is checked when the
// selection names none of the listed metrics.
void FillMetricTree(QTreeWidget* tree, const std::string& folder, const std::string& selection);
// "Select all" / "Deselect all".
void CheckAllMetrics(QTreeWidget* tree, bool checked);
// ";" followed by the name and ";" of every checked item, in tree order.
std::string CheckedMetrics(const QTreeWidget* tree);
