#pragma once
// The PATs and PMTs a transport stream repeats every few tenths of a second,
// kept once: each table element shares the snapshot of the last table of
// its kind (the PAT, or the PMT of the same program) while the stream
// repeats it unchanged, and gets a new one when it changes.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "spl/ts/ts_table_pat.h"
#include "spl/ts/ts_table_pmt.h"

class CTSTableSnapshots {
 public:
  // The snapshot of table; null when no memory is left.
  std::shared_ptr<const SPL_TS::TSTablePAT> Of(const SPL_TS::TSTablePAT& table);
  std::shared_ptr<const SPL_TS::TSTablePMT> Of(const SPL_TS::TSTablePMT& table);

 private:
  std::shared_ptr<const SPL_TS::TSTablePAT> pat_;
  // By program_number: a stream carries a PMT per program.
  std::unordered_map<uint16_t, std::shared_ptr<const SPL_TS::TSTablePMT>> pmts_;
};

// Whether a and b hold the same values (the parsed fields, entries and
// descriptors).
bool SameTable(const SPL_TS::TSTablePAT& a, const SPL_TS::TSTablePAT& b);
bool SameTable(const SPL_TS::TSTablePMT& a, const SPL_TS::TSTablePMT& b);
