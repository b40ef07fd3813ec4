/*
 * Finds the next MPEG-1 pack or PES start code by filtering the 00 00 01 prefixes that a shared
 * scan reports.
 */
#include "spl/ss/ss_es_stream.h"

#include "spl/ps/ps_pes_packet.h"
#include "spl/ps/ps_start_code.h"
#include "spl/ss/ss_hdr_pack.h"

namespace SPL_SS {

int64_t FindNextSystemStart(const uint8_t* data, uint32_t size) {
  return SPL_PS::ScanStartCodes(data, size, [](const uint8_t* p, uint32_t left) {
    // The pack test reads p[4]; the scan promises only four bytes.
    return (left >= 5 && SSHdrPack::IsMPEG1Pack(p)) || SPL_PS::PSPesPacket::IsPESStartCode(p);
  });
}

}  // namespace SPL_SS
