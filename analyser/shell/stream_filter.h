#pragma once
// Which elements the list shows, from the check boxes of the stream tree or
// from the kind of one element (the element-type commands of the list's
// popup menu). Each runs as one pass over the store under its lock, so the
// cost does not grow with the number of streams.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "analyser/model/element_store.h"
#include "analyser/shell/stream_table.h"

// The check boxes of the stream tree. Per stream, level 0 is its stream item
// (TS item; PES or SES item), level 1 the item under it (PES item; the
// description) and level 2 the one under that (transport streams: the
// description).
struct TreeChecks {
  bool root = true;
  bool psi = true;  // the "PSI" item; unchecked when there is none
  std::vector<std::array<bool, 3>> streams;
};

// Sets every element's visible flag from the checks (and its filter mark
// where a rule decided it), as the tree of `table` says:
// - transport streams: a TS packet follows the TS item of its PID (the root
//   when no stream has that PID), the PES packet a TS packet starts (PAT and
//   PMT elements between are passed over) the PES item, the other elements
//   the description of the PID of the latest TS packet; PAT and PMT follow
//   "PSI";
// - program and system streams: packs and system headers follow the root, a
//   PES (system) packet its stream item (the root when no stream is listed
//   for it), the other elements the description of the stream of the latest
//   packet.
// Elements no rule reaches (the payload of streams the table does not list)
// are hidden. Nothing changes for other kinds of file.
void ApplyStreamChecks(CElementStore& store, const StreamTable& table, const TreeChecks& checks);

// The element-type commands of the popup menu.
enum class TypeCommand { kShowOnly, kShow, kHide, kOpen, kClose };

// The elements an element-type command acts on: those of the clicked
// element's kind and, for pictures and slices, also of its coding type.
class ElementTypeMatch {
 public:
  explicit ElementTypeMatch(const CSyntaxElement& clicked);
  bool Matches(const CSyntaxElement& element) const;

 private:
  int32_t kind_;
  std::optional<uint8_t> codingType_;
};

// Runs the command over every element.
void ApplyTypeCommand(CElementStore& store, const ElementTypeMatch& match, TypeCommand command);
