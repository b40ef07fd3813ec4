/*
 * Reads the plug-in list, matches it against the selection string and keeps the loaded plug-ins
 * with their metric objects. The host's slots follow the order of the list, so a position from
 * SelectedMetricPositions also finds the slot, provided both come from the same list file. The
 * tree skips entries without a usable file, so its positions can differ from those of the list.
 */
#include "qualitycmp/core/metric_plugins.h"

#include <fstream>

#include "platform/file/file.h"

namespace {

// A list file is a few hundred bytes; anything past this is not one.
constexpr size_t kMaxListLine = 4096;
constexpr size_t kMaxListEntries = 10000;

bool ReadLine(std::istream& in, std::string* line) {
  if (!std::getline(in, *line)) return false;
  // The rest of an overlong line is dropped, not read as the next line.
  if (line->size() > kMaxListLine) line->resize(kMaxListLine);
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

}  // namespace

std::vector<MetricListEntry> ReadMetricList(const std::string& path) {
  std::vector<MetricListEntry> list;
  if (!IsRegularFile(path)) return list;
  std::ifstream in(path, std::ios::binary);
  MetricListEntry entry;
  while (list.size() < kMaxListEntries && ReadLine(in, &entry.name) && !entry.name.empty()) {
    // At the end of the data getline can leave the string as it was, which would give this entry
    // the file name of the one before.
    if (!ReadLine(in, &entry.file)) entry.file.clear();
    list.push_back(entry);
  }
  return list;
}

bool IsMetricSelected(const std::string& selection, const std::string& name) {
  // The semicolons on both sides keep "PSNR" from matching inside ";PSNR2;".
  return selection.find(";" + name + ";") != std::string::npos;
}

std::vector<int> SelectedMetricPositions(const std::vector<MetricListEntry>& list, const std::string& selection) {
  std::vector<int> positions;
  if (list.empty()) return positions;
  // The shortest text holding a name has three characters, such as ";a;". The ";" that
  // SelectionString gives for nothing checked therefore yields position 0.
  if (selection.size() < 3) return {0};
  for (size_t k = 0; k < list.size(); ++k)
    if (IsMetricSelected(selection, list[k].name)) positions.push_back(static_cast<int>(k));
  return positions;
}

bool IsPlainPluginName(const std::string& file) {
  return !file.empty() && file != "." && file != ".." && file.find('/') == std::string::npos &&
         file.find('\0') == std::string::npos;
}

std::vector<MetricTreeItem> MetricTree(const std::vector<MetricListEntry>& list, const std::string& folder,
                                       const std::string& selection) {
  std::vector<MetricTreeItem> items;
  bool any = false;
  for (const auto& entry : list) {
    if (!IsPlainPluginName(entry.file) || !IsRegularFile(folder + "/" + entry.file)) continue;
    items.push_back({entry.name, IsMetricSelected(selection, entry.name)});
    any = any || items.back().checked;
  }
  if (!any && !items.empty()) items.front().checked = true;
  return items;
}

std::string SelectionString(const std::vector<MetricTreeItem>& items) {
  std::string selection = ";";
  for (const auto& item : items)
    if (item.checked) selection += item.name + ";";
  return selection;
}

MetricPluginHost::~MetricPluginHost() { Free(); }

void MetricPluginHost::Load(const std::string& folder, const std::function<void(const std::string&)>& message) {
  Free();
  folder_ = folder;
  for (const auto& entry : ReadMetricList(folder + "/Metrics.ini")) {
    Slot slot{entry.name, entry.file, nullptr, nullptr};
    // Only files of the program folder run: a name with a path is refused.
    if (IsPlainPluginName(entry.file)) slot.module = CoLoadLibrary(folder + "/" + entry.file);
    if (!slot.module) {
      message("Can't load DLL! " + entry.file);
    } else if (auto get = reinterpret_cast<GetMetricInterfaceFunction>(GetProcAddress(slot.module, "GetMetricInterface"))) {
      void* object = nullptr;
      if (get(&object) == S_OK && object) slot.metric = static_cast<IQualityMetric*>(object);
    }
    // A plug-in that failed keeps its slot too, so positions still match the list.
    slots_.push_back(std::move(slot));
  }
}

void MetricPluginHost::Free() {
  for (auto& slot : slots_) {
    if (slot.metric) slot.metric->Release();
    slot.metric = nullptr;
  }
  // A second loop, because Release runs code inside the modules: none is unloaded before every
  // object is released.
  for (auto& slot : slots_)
    if (slot.module) CoFreeLibrary(slot.module);
  slots_.clear();
}
