/*
 * Compares each arriving table with the last snapshot of its kind and copies it only when
 * something differs. Elements holding an older snapshot keep it alive after it is replaced here.
 */
#include "analyser/model/ts_table_snapshots.h"

#include <new>

#include "analyser/model/snapshot.h"

using namespace SPL_TS;

namespace {

bool SameSectionHeader(const TSTable& a, const TSTable& b) {
  return a.pointer_field == b.pointer_field && a.table_id == b.table_id &&
         a.section_syntax_indicator == b.section_syntax_indicator && a.section_length == b.section_length &&
         a.table_id_extension == b.table_id_extension && a.version_number == b.version_number &&
         a.current_next_indicator == b.current_next_indicator && a.section_number == b.section_number &&
         a.last_section_number == b.last_section_number && a.GetSection() == b.GetSection();
}

bool SameEntry(const TSTablePMT::Entry& a, const TSTablePMT::Entry& b) {
  return a.stream_type == b.stream_type && a.elementary_PID == b.elementary_PID &&
         a.ES_info_length == b.ES_info_length && a.descriptors == b.descriptors;
}

}  // namespace

// The header comparison includes the section returned by GetSection, so equal programs alone are
// not enough.
bool SameTable(const TSTablePAT& a, const TSTablePAT& b) {
  return SameSectionHeader(a, b) && a.programs == b.programs;
}

bool SameTable(const TSTablePMT& a, const TSTablePMT& b) {
  if (!SameSectionHeader(a, b) || a.program_number != b.program_number || a.PCR_PID != b.PCR_PID ||
      a.program_info_length != b.program_info_length || a.program_info != b.program_info ||
      a.entries.size() != b.entries.size())
    return false;
  // The sizes were found equal above, so i is valid in both lists; the same entries in another
  // order count as a change.
  for (size_t i = 0; i < a.entries.size(); ++i)
    if (!SameEntry(a.entries[i], b.entries[i])) return false;
  return true;
}

std::shared_ptr<const TSTablePAT> CTSTableSnapshots::Of(const TSTablePAT& table) {
  if (pat_ && SameTable(*pat_, table)) return pat_;
  // If the copy fails, pat_ becomes null and the next table is copied afresh.
  pat_ = Snapshot(table);
  return pat_;
}

std::shared_ptr<const TSTablePMT> CTSTableSnapshots::Of(const TSTablePMT& table) {
  try {
    // Looking up a new program inserts a null slot, which can itself run out of memory; hence the
    // try block.
    std::shared_ptr<const TSTablePMT>& last = pmts_[table.program_number];
    if (!last || !SameTable(*last, table)) last = Snapshot(table);
    return last;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
