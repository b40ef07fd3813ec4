#pragma once
// The three checks of a transport stream's packets, over the elements in
// the store: continuity-counter breaks, unit start indicators that no PES
// packet follows, and PCR intervals above 100 ms or going backwards. Each
// produces records; the Report dialog lists them and ReportText writes them
// for the saved file. Each check is one pass over the store under its lock.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "analyser/model/element_store.h"

// A payload packet whose continuity_counter is not the one expected. A
// packet that repeats the counter and the payload bytes of the PID's
// previous packet is the one duplicate a multiplexer may send, no break; a
// second repeat in a row, or a repeated counter on other bytes, is.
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

// Reads `size` bytes of the parsed file from `position`; false when they
// cannot all be read. The continuity check compares a repeated packet with
// the one before it through it.
using FileBytes = std::function<bool(int64_t position, uint8_t* data, size_t size)>;
// The bytes of the file at `path`, opened at the first read.
FileBytes BytesOfFile(const std::string& path);

// Per PID of `pids` in that order, each in store order; a PID listed twice
// is checked twice. Without `bytes` (or when they cannot be read) every
// repeated counter is a break.
std::vector<CounterBreak> CheckContinuity(const CElementStore& store, std::span<const uint16_t> pids,
                                          const FileBytes& bytes = {});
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
                                  std::span<const uint16_t> pids, const FileBytes& bytes = {});
// The column headers of a check's list.
std::vector<std::string> ReportColumns(ReportCheck check);
// The section of the saved report for a check with these rows.
std::string ReportSectionText(ReportCheck check, bool transport, const std::vector<ReportRow>& rows);
// The three sections in order.
std::string ReportText(const CElementStore& store, bool transport, std::span<const uint16_t> pids,
                       const FileBytes& bytes = {});
