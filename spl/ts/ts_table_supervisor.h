#pragma once
// Collects and parses the PSI of a transport stream: the PAT on PID 0, the
// PMT on each PID the PAT names, and, for MPEG-4 content, the initial object
// descriptor of a PMT and the object descriptor sections of the PIDs it
// names. The transport stream derives from it, asks it for every packet
// whether the PID carries tables, and overrides OnPAT and OnPMT.
//
// Tables are not versioned: every complete section that parses replaces its
// table and is announced again. A PID once recorded as a table PID stays
// one. The options (TSOptions) say whether the PMT's CRC_32 is checked and
// whether the PMT PID range is taken before any PAT.

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <memory>

#include "spl/base_event_parser.h"
#include "spl/mpeg4sys/mpeg4_descriptor_iod.h"
#include "spl/ts/ts_options.h"
#include "spl/ts/ts_packet_hdr.h"
#include "spl/ts/ts_section_14496.h"
#include "spl/ts/ts_table.h"
#include "spl/ts/ts_table_pat.h"
#include "spl/ts/ts_table_pmt.h"

namespace SPL_TS {

// What a table PID carries.
enum E_TablePIDKind : uint8_t {
  TablePID_None = 0,
  TablePID_PMT = 1,
  TablePID_Section14496 = 2,  // object descriptor or scene description sections
};

class TSTableSupervisor {
 public:
  TSTableSupervisor() = default;
  TSTableSupervisor(const TSTableSupervisor&) = delete;
  TSTableSupervisor& operator=(const TSTableSupervisor&) = delete;
  virtual ~TSTableSupervisor() = default;

  // A complete, valid PAT: every program's PID becomes a PMT PID (the
  // network PID of program 0 does not).
  virtual void OnPAT(TSTablePAT* pat);
  // A complete, valid PMT: for MPEG-4 content (stream_type 0x12 or 0x13) its
  // initial object descriptor is read, and the PIDs of its object and scene
  // descriptor streams become section PIDs.
  virtual void OnPMT(TSTablePMT* pmt);

  // Applies to the sections and tables read from now on.
  void SetOptions(const TSOptions& options) {
    options_ = options;
    UpdateTablePIDs();
  }
  const TSOptions& GetOptions() const { return options_; }

  // PID 0 always, the PMT PID range when the options name it; other PIDs
  // once a PAT is known and they were recorded.
  bool IsTablePID(uint16_t pid) const { return tablePIDs_[pid & 0x1FFF]; }
  bool IsTablePID(const SPL::BaseEventParser<TSPacketHdr>& event) const {
    return IsTablePID(event.GetHeader()->GetPID());
  }
  // Collects the sections of a table packet (payload_unit_start_indicator
  // and pointer_field mark where they begin; several may begin in one
  // packet) and parses each one that completes. Gives the packet's payload.
  // True when a section completed and parsed.
  bool ProcessSection(const SPL::BaseEventParser<TSPacketHdr>& event, const uint8_t** payload, uint32_t* size);

  // The first entry, walking the latest PMT of each program in
  // program_number order, whose elementary_PID is pid; null when none
  // lists it.
  const TSTablePMT::Entry* FindPMTEntry(uint16_t pid) const;
  // The program_number of the PMT that holds that entry; 0 when none.
  uint16_t FindProgramOfPID(uint16_t pid) const;

  const TSTablePAT& GetPAT() const { return pat_; }
  // The last valid PMT of each PMT PID.
  const std::map<uint16_t, std::unique_ptr<TSTablePMT>>& GetPMTs() const { return pmts_; }
  // The last valid PMT of each program_number (programs may share a PMT PID).
  const std::map<uint16_t, std::unique_ptr<TSTablePMT>>& GetProgramPMTs() const { return programs_; }
  // The most valid PMT sections any one PID has brought.
  uint32_t GetMostPMTSections() const { return mostPMTSections_; }
  const SPL_MPEG4::MPEG4DescriptorIOD& GetIOD() const { return iod_; }
  const TSSection14496& GetSection14496() const { return section_; }
  E_TablePIDKind GetTablePIDKind(uint16_t pid) const {
    const auto kind = static_cast<E_TablePIDKind>(tableKind_[pid & 0x1FFF]);
    return kind == TablePID_None && IsRangePMTPID(pid) ? TablePID_PMT : kind;
  }

 protected:
  // Forgets the sections partly collected (the input moves elsewhere);
  // the tables stay.
  void ResetSections();

 private:
  bool IsRangePMTPID(uint16_t pid) const { return options_.pmtPIDRange && IsPMTRangePID(pid); }
  // Parses a complete section of pid.
  bool OnSection(uint16_t pid, const TSSectionBytes& section);
  bool OnPMTSection(uint16_t pid, const TSSectionBytes& section);
  bool OnSection14496(uint16_t pid, const TSSectionBytes& section);
  TSSectionCollector* CollectorFor(uint16_t pid);
  // IsTablePID's answer for pid worked out again (its PID kind, the PAT or
  // the options changed); for every PID.
  void UpdateTablePID(uint16_t pid) {
    pid &= 0x1FFF;
    tablePIDs_[pid] = pid == 0 || IsRangePMTPID(pid) || (pat_.IsValid() && tableKind_[pid] != TablePID_None);
  }
  void UpdateTablePIDs();

  TSTablePAT pat_;
  std::map<uint16_t, std::unique_ptr<TSTablePMT>> pmts_;
  std::map<uint16_t, std::unique_ptr<TSTablePMT>> programs_;
  std::map<uint16_t, uint32_t> pmtSections_;  // valid PMT sections per PID
  std::bitset<kPIDCount> pmtCRCChecked_;       // the PID's stored PMT passed its CRC_32 check
  uint32_t mostPMTSections_ = 0;
  TSOptions options_;
  TSSection14496 section_;
  SPL_MPEG4::MPEG4DescriptorIOD iod_;
  std::array<uint8_t, kPIDCount> tableKind_{};
  // IsTablePID per PID, kept as they change: asked for every packet.
  std::array<bool, kPIDCount> tablePIDs_ = [] {
    std::array<bool, kPIDCount> pids{};
    pids[0] = true;
    return pids;
  }();
  TSTablePAT patCollector_;
  TSTablePMT pmtCollector_;
  std::map<uint16_t, TSSectionCollector> collectors_;
};

// The ES_ID of an entry's SL descriptor (ISO/IEC 13818-1 2.6.42), when its
// descriptor loop begins with one.
bool FindSLDescriptorESID(const TSTablePMT::Entry& entry, uint16_t* esId);

}  // namespace SPL_TS
