#include "analyser/shell/save_text.h"

#include <cstdio>

#include "analyser/model/text_block.h"

namespace {

const char kTreeBanner[] = "=========================<<< Stream Tree >>>==========================\n\n";
const char kReportBanner[] = "============================<<< Report >>>============================\n\n";
const char kStreamBanner[] = "============================<<< Stream >>>============================\n\n";

void AppendVisibleElements(const CElementStore& store, std::string& out) {
  store.ForEach([&](int64_t, CSyntaxElement& e) {
    if (!e.IsVisible()) return;
    // A closed element is written in full and stays closed.
    const bool wasOpen = e.IsOpen();
    e.SetOpen(true);
    CTextBlock block;
    e.Describe(block);
    e.SetOpen(wasOpen);
    out += TextBlockToString(block);
    out += '\n';
  });
}

}  // namespace

std::string StreamSaveText(const SaveSections& sections, const SaveContents& contents, const CElementStore& store) {
  std::string out;
  if (sections.streamInfo) out += contents.information + "\n\n";
  if (sections.programTree) out += kTreeBanner + contents.tree + "\n\n";
  if (sections.report && contents.report) out += kReportBanner + contents.report();
  if (sections.visiblePackets) {
    out += kStreamBanner;
    AppendVisibleElements(store, out);
  }
  return out;
}

std::string StreamTreeText(const StreamTable& table, const std::vector<ProgramNode>& programs) {
  const std::string root = RootItemText(table.kind);
  if (root.empty()) return std::string();
  std::string out = root + "\n\n";
  if (table.kind == CAnalysisSession::kStreamTransport) {
    for (const ProgramNode& node : programs) {
      if (!node.counted) continue;
      out += node.name + "\n";
      for (size_t i : node.streams) {
        const StreamEntry& s = table.entries[i];
        out += "\t" + TransportItemText(s.key) + "\n";
        out += "\t\t" + PesItemText(s.streamId, s.subStreamId) + "\n";
        out += "\t\t\t" + s.description + "\n\n";
      }
    }
    return out;
  }
  for (const StreamEntry& s : table.entries) {
    const bool system = table.kind == CAnalysisSession::kStreamSystem;
    out += (system ? SystemItemText(s.streamId) : PesItemText(s.streamId, s.subStreamId)) + "\n";
    out += "\t" + s.description + "\n\n";
  }
  return out;
}

bool WriteTextFile(const std::string& path, const std::function<std::string()>& makeText) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const std::string text = makeText ? makeText() : std::string();
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}
