#pragma once
// The text file the Save command writes, without any widget: the stream
// information, the stream tree, the transport-stream report and the
// descriptions of the visible elements, each section when asked for. The
// file is UTF-8 with LF line ends, built whole and written at once; every
// text goes in verbatim.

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

// The stream tree as indented text: the root, then for a transport stream
// each counted programme with its streams, else each stream; empty before
// the tree has a root.
std::string StreamTreeText(const StreamTable& table, const std::vector<ProgramNode>& programs);

// Creates or truncates the file, then makes its text and writes it; false
// when any step fails (the text is not made when the file cannot be opened).
bool WriteTextFile(const std::string& path, const std::function<std::string()>& text);
