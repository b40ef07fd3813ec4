#pragma once
// The text file the Save command writes, without any widget: the stream
// information, the stream tree, the transport-stream report and the
// descriptions of the visible elements, each section when asked for. The
// file is UTF-8 with LF line ends; every text goes in verbatim.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analyser/model/element_store.h"
#include "analyser/shell/stream_table.h"

struct SaveSections {
  bool streamInfo = true;       // "Stream info"
  bool programTree = true;      // "Program tree"
  bool visiblePackets = false;  // "Visible packets"
  bool report = true;           // "Report"
};

struct SaveContents {
  std::string information;              // "FileName:  \t<path>\n" and the stream information
  std::string tree;                     // StreamTreeText
  std::function<std::string()> report;  // the report text, made only when written; null for none
};

// The file's text. The elements section holds every visible element from
// the first, each fully described whether open or not.
std::string StreamSaveText(const SaveSections& sections, const SaveContents& contents, const CElementStore& store);

// The file's text before its elements: the chosen sections and, when the
// visible elements are written, their banner.
std::string LeadingSaveText(const SaveSections& sections, const SaveContents& contents);
// Appends the text of one element as the file holds it: its full
// description and an empty line; nothing for a hidden element.
void AppendElementText(const CElementStore& store, int64_t index, std::string& out);

// The stream tree as indented text: the root, then for a transport stream
// each counted programme with its streams, else each stream; empty before
// the tree has a root.
std::string StreamTreeText(const StreamTable& table, const std::vector<ProgramNode>& programs);
