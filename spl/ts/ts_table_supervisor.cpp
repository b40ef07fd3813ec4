#include "spl/ts/ts_table_supervisor.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "spl/mpeg4sys/mpeg4_descriptor_decoder_config.h"
#include "spl/ts/ts_crc32.h"

namespace SPL_TS {

namespace {

constexpr uint8_t kStuffing = 0xFF;
constexpr uint8_t kIODTag = 0x1D;
constexpr uint8_t kSLTag = 0x1E;

bool IsMPEG4Systems(uint8_t streamType) { return streamType == 0x12 || streamType == 0x13; }

// A copy of pmt under key; null when memory runs out.
TSTablePMT* Store(std::map<uint16_t, std::unique_ptr<TSTablePMT>>& store, uint16_t key, const TSTablePMT& pmt) {
  std::unique_ptr<TSTablePMT>& slot = store[key];
  if (!slot) slot.reset(new (std::nothrow) TSTablePMT());
  if (!slot) {
    store.erase(key);
    return nullptr;
  }
  *slot = pmt;
  return slot.get();
}

// The section is the one table last parsed, with the same
// pointer_field: parsing it again would give the same table.
bool IsRepeatOf(const TSTable& table, const TSSectionBytes& section) {
  const std::vector<uint8_t>& last = table.GetSection();
  return table.IsValid() && table.pointer_field == section.pointerField && last.size() == section.size &&
         std::memcmp(last.data(), section.data, last.size()) == 0;
}

// Reads the first IOD descriptor of a program_info loop into iod.
bool ParseIOD(const std::vector<uint8_t>& programInfo, SPL_MPEG4::MPEG4DescriptorIOD& iod) {
  const uint8_t* p = programInfo.data();
  auto n = static_cast<int32_t>(programInfo.size());
  while (n >= 2) {
    const int32_t length = SPL_MPEG4::DescriptorLength(p, n);
    if (p[0] == kIODTag) {
      int32_t used = 0;
      return iod.Parse(p, length, &used);
    }
    p += length;
    n -= length;
  }
  return false;
}

}  // namespace

bool FindSLDescriptorESID(const TSTablePMT::Entry& entry, uint16_t* esId) {
  const std::vector<uint8_t>& d = entry.descriptors;
  if (d.size() < 4 || d[0] != kSLTag || d[1] != 2) return false;
  *esId = static_cast<uint16_t>(d[2] << 8 | d[3]);
  return true;
}

void TSTableSupervisor::OnPAT(TSTablePAT* pat) {
  for (const TSTablePAT::Program& program : pat->programs) {
    if (program.program_number == 0) continue;  // the NIT is not a PMT
    uint8_t& kind = tableKind_[program.PID & 0x1FFF];
    if (kind != TablePID_None) continue;
    kind = TablePID_PMT;
    UpdateTablePID(program.PID);
  }
}

void TSTableSupervisor::OnPMT(TSTablePMT* pmt) {
  bool mpeg4 = false;
  for (const TSTablePMT::Entry& entry : pmt->entries) mpeg4 |= IsMPEG4Systems(entry.stream_type);
  if (!mpeg4 || !ParseIOD(pmt->program_info, iod_)) return;
  for (const SPL_MPEG4::MPEG4DescriptorES& es : iod_.ES) {
    const uint8_t streamType = es.decoderConfig.streamType;
    if (streamType != SPL_MPEG4::MPEG4Stream_ObjectDescriptor && streamType != SPL_MPEG4::MPEG4Stream_SceneDescription)
      continue;
    for (const TSTablePMT::Entry& entry : pmt->entries) {
      uint16_t id = 0;
      if (!IsMPEG4Systems(entry.stream_type) || !FindSLDescriptorESID(entry, &id) || id != es.ES_ID) continue;
      uint8_t& kind = tableKind_[entry.elementary_PID & 0x1FFF];
      if (kind != TablePID_None) continue;
      kind = TablePID_Section14496;
      UpdateTablePID(entry.elementary_PID);
    }
  }
}

void TSTableSupervisor::UpdateTablePIDs() {
  for (uint16_t pid = 0; pid < kPIDCount; ++pid) UpdateTablePID(pid);
}

TSSectionCollector* TSTableSupervisor::CollectorFor(uint16_t pid) {
  try {
    return &collectors_[pid];
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool TSTableSupervisor::ProcessSection(const SPL::BaseEventParser<TSPacketHdr>& event, const uint8_t** payload,
                                       uint32_t* size) {
  const TSPacketHdr& header = *event.GetHeader();
  const uint16_t pid = header.GetPID();
  if (!IsTablePID(pid) || !header.HasPayload() || header.GetPayloadSize() <= 0) return false;
  const uint8_t* data = event.GetData() + header.GetHeaderLength();
  const auto n = static_cast<uint32_t>(header.GetPayloadSize());
  *payload = data;
  *size = n;
  TSSectionCollector* collector = CollectorFor(pid);
  if (!collector) return false;

  bool parsed = false;
  if (!header.GetPayloadUnitStartIndicator()) {
    collector->Continue(data, n);
    if (collector->IsComplete()) {
      parsed = OnSection(pid, collector->GetBytes());
      collector->Clear();
    }
    return parsed;
  }
  // The bytes before the pointed-to byte end the section in progress.
  const uint32_t pointer = data[0];
  if (1 + pointer > n) {
    collector->Clear();
    return false;
  }
  collector->Continue(data + 1, pointer);
  if (collector->IsComplete()) parsed = OnSection(pid, collector->GetBytes());
  collector->Clear();
  // Then sections follow each other up to the stuffing or the packet's end.
  uint32_t at = 1 + pointer;
  bool first = true;
  while (at < n && data[at] != kStuffing) {
    const auto pointerField = static_cast<uint8_t>(first ? pointer : 0);
    first = false;
    // A section that lies whole in this packet is read where it lies; only
    // one that goes on into the next packet is collected.
    const uint32_t left = n - at;
    const uint32_t sectionSize = left >= TSTable::kShortHeaderSize ? TSSectionCollector::SizeOf(data + at) : 0;
    if (sectionSize == 0 || sectionSize > left) {
      collector->Begin(data + at, left, pointerField);
      break;
    }
    parsed |= OnSection(pid, TSSectionBytes{data + at, sectionSize, pointerField});
    at += sectionSize;
  }
  return parsed;
}

bool TSTableSupervisor::OnSection(uint16_t pid, const TSSectionBytes& section) {
  if (pid == 0) {
    // Multiplexers repeat the PAT unchanged many times a second: a repeat
    // is announced again without being parsed and checked again.
    if (!IsRepeatOf(pat_, section)) {
      patCollector_.pointer_field = section.pointerField;
      if (!patCollector_.ParseTable(section.data, section.size)) return false;
      const bool wasValid = pat_.IsValid();
      pat_ = patCollector_;
      if (pat_.IsValid() != wasValid) UpdateTablePIDs();
    }
    OnPAT(&pat_);
    return true;
  }
  switch (GetTablePIDKind(pid)) {
    case TablePID_PMT:
      return OnPMTSection(pid, section);
    case TablePID_Section14496:
      return OnSection14496(pid, section);
    default:
      return false;
  }
}

bool TSTableSupervisor::OnPMTSection(uint16_t pid, const TSSectionBytes& section) {
  // A repeat of the PID's last good table (its CRC_32 checked when the
  // options ask for it) is that table again: it is counted and announced
  // without being parsed, checked and copied again. The program's table is
  // copied only when another PID's PMT replaced it meanwhile.
  const auto last = pmts_.find(pid);
  TSTablePMT* pmt = nullptr;
  if (last != pmts_.end() && (!options_.checkPMTCRC || pmtCRCChecked_[pid]) && IsRepeatOf(*last->second, section)) {
    pmt = last->second.get();
    const auto program = programs_.find(pmt->program_number);
    if ((program == programs_.end() || !IsRepeatOf(*program->second, section)) &&
        !Store(programs_, pmt->program_number, *pmt))
      return false;
  } else {
    // A section that does not parse leaves the last good table of the PID.
    pmtCollector_.pointer_field = section.pointerField;
    if (!pmtCollector_.ParseTable(section.data, section.size)) return false;
    if (options_.checkPMTCRC && !CheckCRC32(section.data, section.size)) return false;
    pmt = Store(pmts_, pid, pmtCollector_);
    if (!pmt || !Store(programs_, pmtCollector_.program_number, pmtCollector_)) return false;
    pmtCRCChecked_[pid] = options_.checkPMTCRC;
  }
  mostPMTSections_ = std::max(mostPMTSections_, ++pmtSections_[pid]);
  OnPMT(pmt);
  return true;
}

bool TSTableSupervisor::OnSection14496(uint16_t pid, const TSSectionBytes& section) {
  for (const auto& [pmtPid, pmt] : pmts_) {
    for (const TSTablePMT::Entry& entry : pmt->entries) {
      uint16_t id = 0;
      if (entry.elementary_PID != pid || !FindSLDescriptorESID(entry, &id)) continue;
      const SPL_MPEG4::MPEG4DescriptorES* es = iod_.FindES(id);
      if (!es) break;  // the next PMT may name it
      section_.pointer_field = section.pointerField;
      return section_.ParseSection(section.data, section.size, es->slConfig);
    }
  }
  return true;
}

const TSTablePMT::Entry* TSTableSupervisor::FindPMTEntry(uint16_t pid) const {
  for (const auto& [program, pmt] : programs_)
    for (const TSTablePMT::Entry& entry : pmt->entries)
      if (entry.elementary_PID == pid) return &entry;
  return nullptr;
}

uint16_t TSTableSupervisor::FindProgramOfPID(uint16_t pid) const {
  for (const auto& [program, pmt] : programs_)
    for (const TSTablePMT::Entry& entry : pmt->entries)
      if (entry.elementary_PID == pid) return pmt->program_number;
  return 0;
}

void TSTableSupervisor::ResetSections() {
  for (auto& [pid, collector] : collectors_) collector.Clear();
}

}  // namespace SPL_TS
