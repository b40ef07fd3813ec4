#pragma once
// The three checks of a transport stream's packets, over the elements in
// the store: continuity-counter breaks, unit start indicators that no PES
// packet follows, and PCR intervals above 100 ms or going backwards. Each
// produces records; the Report dialog lists them and ReportText writes them
// for the saved file. Each check is one pass over the store under its lock.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analyser/model/element_store.h"

// A payload packet whose continuity_counter is not the one expected (a
// repeated counter counts as a break too).
struct CounterBreak {
  int64_t element;
  uint16_t pid;
  int expected;
  int real;
};

// A packet with payload_unit_start_indicator after which (PAT and PMT
// elements passed over) no PES packet element comes.
struct StartWithoutPes {
  int64_t element;
  uint16_t pid;
};

// A PCR more than 9000 ticks (100 ms) after the PID's previous one, or
// before it (33-bit counter differences, so the wrap of the counter is no
// step back).
struct PcrStep {
  int64_t element;
  uint16_t pid;
  int64_t delta;
};

// Per PID of `pids` in that order, each in store order; a PID listed twice
// is checked twice.
std::vector<CounterBreak> CheckContinuity(const CElementStore& store, std::span<const uint16_t> pids);
// In store order, for the PIDs of `pids`.
std::vector<StartWithoutPes> CheckStartIndicators(const CElementStore& store, std::span<const uint16_t> pids);
// Per PID of `pids` in that order, each in store order.
std::vector<PcrStep> CheckPcrIntervals(const CElementStore& store, std::span<const uint16_t> pids);

// The checks as the Report dialog shows them.
enum class ReportCheck { kCounters = 0, kStartIndicators = 1, kDeltaPcr = 2 };

struct ReportRow {
  int64_t element;
  std::vector<std::string> cells;  // "№", "Packet Number", "PID", then the check's own
};

// The rows of a check, numbered from 1; none when the file is not a
// transport stream.
std::vector<ReportRow> ReportRows(ReportCheck check, const CElementStore& store, bool transport,
                                  std::span<const uint16_t> pids);
// The column headers of a check's list.
std::vector<std::string> ReportColumns(ReportCheck check);
// The section of the saved report for a check with these rows.
std::string ReportSectionText(ReportCheck check, bool transport, const std::vector<ReportRow>& rows);
// The three sections in order.
std::string ReportText(const CElementStore& store, bool transport, std::span<const uint16_t> pids);
