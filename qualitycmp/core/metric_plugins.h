#pragma once
// The metric plug-ins of the comparison program: the list file
// "Metrics.ini" (pairs of lines: display name, plug-in file name, up to the
// first empty name), the loaded plug-ins, and the ";name;" selection string
// stored in the settings.

#include <functional>
#include <string>
#include <vector>

#include "metrics/common/quality_metric.h"
#include "platform/com/module_loader.h"

struct MetricListEntry {
  std::string name;  // display name
  std::string file;  // plug-in file name in the program folder
};

// Reads the list; a missing or unreadable file gives an empty list. Lines
// may end in LF or CR LF.
std::vector<MetricListEntry> ReadMetricList(const std::string& path);

// Whether `name` is selected: ";" + name + ";" occurs in the selection.
bool IsMetricSelected(const std::string& selection, const std::string& name);
// The list positions selected, in list order; a selection shorter than 3
// characters selects the first entry only.
std::vector<int> SelectedMetricPositions(const std::vector<MetricListEntry>& list, const std::string& selection);

// The check-box tree of the settings and add-task dialogs: the entries
// whose plug-in file exists in the folder, checked by the selection, the
// first one checked when none is.
struct MetricTreeItem {
  std::string name;
  bool checked = false;
};
std::vector<MetricTreeItem> MetricTree(const std::vector<MetricListEntry>& list, const std::string& folder,
                                       const std::string& selection);
// ";" followed by the name and ";" of every checked item.
std::string SelectionString(const std::vector<MetricTreeItem>& items);

// A plug-in file name that may be loaded: a plain name of the folder, no
// path, no NUL.
bool IsPlainPluginName(const std::string& file);

class MetricPluginHost {
 public:
  struct Slot {
    std::string name;
    std::string file;
    HMODULE module = nullptr;
    IQualityMetric* metric = nullptr;  // null when the plug-in did not load
  };

  MetricPluginHost() = default;
  ~MetricPluginHost();
  MetricPluginHost(const MetricPluginHost&) = delete;
  MetricPluginHost& operator=(const MetricPluginHost&) = delete;

  // Loads every plug-in of `folder`/Metrics.ini from the folder itself;
  // "Can't load DLL! " + name goes to `message` for each one that fails.
  void Load(const std::string& folder, const std::function<void(const std::string&)>& message);
  // Releases every object, then unloads the code.
  void Free();

  const std::vector<Slot>& Slots() const { return slots_; }
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
  std::vector<Slot> slots_;
};
