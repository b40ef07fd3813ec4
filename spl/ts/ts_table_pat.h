#pragma once
// program_association_section (ISO/IEC 13818-1 2.4.4.3).

#include <cstdint>
#include <vector>

#include "spl/ts/ts_table.h"

namespace SPL_TS {

class TSTablePAT : public TSTable {
 public:
  struct Program {
    uint16_t program_number = 0;  // 0: the PID is the network PID
    uint16_t PID = 0;             // program_map_PID (network_PID for program 0)
    bool operator==(const Program&) const = default;
  };

  void Reset() override;
  // Valid with table_id 0, at least one program and a good CRC_32.
  bool ParseTable(const uint8_t* data, uint32_t size) override;

  std::vector<Program> programs;  // in section order
};

}  // namespace SPL_TS
