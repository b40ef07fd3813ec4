/*
 * Expands code words written as '0'/'1' text into direct lookup tables, so one peek of a fixed
 * number of bits yields both a value and its length, and keeps one reference-counted set of them
 * for the process. The first acquisition builds the whole set and publishes a pointer to it; the
 * last release withdraws the pointer and frees the set. The count, the owner and the pointer
 * change only under one mutex, so a user acquires first, then fetches the pointer.
 */
#include "mpeg4dec/engine/vlc_tables.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "mpeg4dec/engine/engine_trace.h"

namespace mpeg4dec {

namespace {

// `count` entries from `to` set to `e`. count is a power of two: from four
// on, four entries go as one 8-byte word (a core's first tables fill some
// 300,000 entries, which entry by entry cost a millisecond).
void FillVlcEntries(VlcEntry* to, size_t count, VlcEntry e) {
  if (count < 4) {
    for (size_t j = 0; j < count; ++j) to[j] = e;
    return;
  }
  // The multiplication copies the 16-bit entry into all four lanes of the word; the lanes are
  // equal, so byte order does not matter.
  static_assert(sizeof(VlcEntry) == 2);
  uint16_t one;
  std::memcpy(&one, &e, sizeof one);
  const uint64_t four = 0x0001000100010001ull * one;
  for (size_t j = 0; j < count; j += 4) std::memcpy(to + j, &four, sizeof four);
}

}  // namespace

bool BuildVlcTable(VlcTable& table, const VlcCodeText* list, int bits) {
  table.bits = bits;
  table.entries.resize(size_t{1} << bits);
  // Resizing leaves the entries unset, so unused prefixes need this filler; its length 0 makes
  // DecodeVlc consume nothing.
  FillVlcEntries(table.entries.data(), table.entries.size(), VlcEntry{kNoVlcCode, 0});
  for (const VlcCodeText* c = list; c->text; ++c) {
    const int length = static_cast<int>(std::strlen(c->text));
    // A longer word would make the shifts below negative.
    if (length == 0 || length > bits) {
      table.entries.clear();
      return false;
    }
    uint32_t code = 0;
    for (int i = 0; i < length; ++i) {
      if (c->text[i] != '0' && c->text[i] != '1') {
        table.entries.clear();
        return false;
      }
      code = code << 1 | uint32_t(c->text[i] - '0');
    }
    // Every index that begins with the word gets its entry, whatever bits follow: with bits = 4,
    // "01" gives code 1, first 4 and count 4, so entries 4 to 7.
    const uint32_t first = code << (bits - length);
    const uint32_t count = 1u << (bits - length);
    FillVlcEntries(table.entries.data() + first, count,
                   VlcEntry{static_cast<uint8_t>(c->value), static_cast<uint8_t>(length)});
  }
  return true;
}

EscapeLimits DeriveEscapeLimits(const CoefficientEvent* events, int count) {
  EscapeLimits limits{};
  for (int i = 0; i < count; ++i) {
    const CoefficientEvent& e = events[i];
    uint8_t& lmax = limits.lmax[e.last][e.run];
    if (e.level > lmax) lmax = e.level;
    int8_t& offset = limits.runOffset[e.last][e.level];
    // Storing run + 1 keeps 0 free for levels without an event: a level seen with runs 0 and 2
    // ends at 3.
    if (e.run + 1 > offset) offset = static_cast<int8_t>(e.run + 1);
  }
  return limits;
}

namespace {

std::mutex& GlobalTablesLock() {
  static std::mutex lock;
  return lock;
}

std::unique_ptr<SharedVlcTables> globalTables;
const SharedVlcTables* publishedTables = nullptr;
int globalUsers = 0;
int buildCount = 0;

std::unique_ptr<SharedVlcTables> BuildAll() {
  auto t = std::make_unique<SharedVlcTables>();
  // The first table that fails stops the chain, and the whole set is then dropped.
  bool ok = BuildVlcTable(t->tcoefIntra, VlcTcoefCodes, 12) && BuildVlcTable(t->tcoefInter, VlcTcoefCodes, 12) &&
            BuildVlcTable(t->rvlcIntra, VlcRvlcIntraCodes, 15) && BuildVlcTable(t->rvlcInter, VlcRvlcInterCodes, 15) &&
            BuildVlcTable(t->mvd, VlcMvdCodes, 13) && BuildVlcTable(t->mcbpcI, VlcMcbpcICodes, 9) &&
            BuildVlcTable(t->mcbpcP, VlcMcbpcPCodes, 9) && BuildVlcTable(t->cbpy4, VlcCbpy4Codes, 6) &&
            BuildVlcTable(t->cbpy1, VlcCbpy1Codes, 2) && BuildVlcTable(t->cbpy2, VlcCbpy2Codes, 4) &&
            BuildVlcTable(t->cbpy3, VlcCbpy3Codes, 6) && BuildVlcTable(t->dcSizeLum, VlcDcSizeLumCodes, 11) &&
            BuildVlcTable(t->dcSizeChrom, VlcDcSizeChromCodes, 12) && BuildVlcTable(t->mbTypeB, VlcMbTypeBCodes, 4) &&
            BuildVlcTable(t->dmvLength, VlcDmvLengthCodes, 12) && BuildVlcTable(t->mvdsShape, VlcMvdsShapeCodes, 17) &&
            BuildVlcTable(t->mvdsShapeY, VlcMvdsShapeYCodes, 16) && BuildVlcTable(t->uui, VlcUuiCodes, 2) &&
            BuildVlcTable(t->bci, VlcBciCodes, 2) && BuildVlcTable(t->intraMode, VlcIntraModeCodes, 2);
  for (int i = 0; i < 7; ++i) ok = ok && BuildVlcTable(t->babType[i], VlcBabTypeCodes[i], kBabTypeWidths[i]);
  ok = ok && t->intraRunLevels.Build(VlcTcoefCodes, TcoefIntraEvents, kTcoefEscape) &&
       t->interRunLevels.Build(VlcTcoefCodes, TcoefInterEvents, kTcoefEscape) &&
       t->advancedIntraRunLevels.Build(VlcTcoefCodes, TcoefAdvancedIntraEvents, kTcoefEscape);
  if (!ok) {
    EngineTrace("Global Tables havn't been initialized !!!");
    return nullptr;
  }
  t->intraLimits = DeriveEscapeLimits(TcoefIntraEvents, 102);
  t->interLimits = DeriveEscapeLimits(TcoefInterEvents, 102);
  EngineTrace("Global Tables Initialized");
  return t;
}

}  // namespace

const SharedVlcTables* GlobalTables() {
  // The lock covers only the read of the pointer; the tables stay valid only while the caller's
  // acquisition lasts.
  std::lock_guard<std::mutex> guard(GlobalTablesLock());
  return publishedTables;
}

void AcquireGlobalTables() {
  std::lock_guard<std::mutex> guard(GlobalTablesLock());
  // The second test retries after a failed build, which leaves no tables but still counts its
  // user, so that user must release too.
  if (globalUsers == 0 || !globalTables) {
    globalTables = BuildAll();
    publishedTables = globalTables.get();
    ++buildCount;
  }
  ++globalUsers;
}

void ReleaseGlobalTables() {
  std::lock_guard<std::mutex> guard(GlobalTablesLock());
  if (--globalUsers <= 0) {
    globalUsers = 0;
    publishedTables = nullptr;
    globalTables.reset();
  }
}

int GlobalTablesBuildCount() {
  std::lock_guard<std::mutex> guard(GlobalTablesLock());
  return buildCount;
}

}  // namespace mpeg4dec
