/*
 * Builds the text of a saved file from ready-made strings, a report callback and the element
 * store. The part before the elements and the text of one element are separate functions, so that
 * the whole can be made in memory or piece by piece with the same bytes. The stream tree is built
 * apart from them and enters the file as a plain string.
 */
#include "analyser/shell/save_text.h"

#include <mutex>

#include "analyser/model/text_block.h"

namespace {

const char kTreeBanner[] = "=========================<<< Stream Tree >>>==========================\n\n";
const char kReportBanner[] = "============================<<< Report >>>============================\n\n";
const char kStreamBanner[] = "============================<<< Stream >>>============================\n\n";

}  // namespace

void AppendElementText(const CElementStore& store, int64_t index, std::string& out) {
  if (!store.IsVisible(index)) return;
  // A closed element is written in full and stays closed.
  CTextBlock block;
  store.DescribeOpen(index, &block);
  out += TextBlockToString(block);
  out += '\n';
}

std::string LeadingSaveText(const SaveSections& sections, const SaveContents& contents) {
  std::string out;
  if (sections.streamInfo) out += contents.information + "\n\n";
  if (sections.programTree) out += kTreeBanner + contents.tree + "\n\n";
  // The report is computed by this call, so it costs nothing when its box is clear; an empty
  // function leaves out the banner too.
  if (sections.report && contents.report) out += kReportBanner + contents.report();
  if (sections.visiblePackets) out += kStreamBanner;
  return out;
}

std::string StreamSaveText(const SaveSections& sections, const SaveContents& contents, const CElementStore& store) {
  std::string out = LeadingSaveText(sections, contents);
  if (sections.visiblePackets) {
    // Held over the count and the whole loop. AppendElementText takes no lock itself and relies on
    // its caller for it.
    std::lock_guard lock(store.Lock());
    for (int64_t i = 0, count = store.Count(); i < count; ++i) AppendElementText(store, i, out);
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
        // The streams of a programme are indexes into table.entries, so the programmes must have
        // been made from this same table.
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
