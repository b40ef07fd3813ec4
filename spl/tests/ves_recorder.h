#pragma once
// Listens to a VESStream and keeps a copy of every announced header with its
// state, offset and fields, for comparison with oracles and other runs.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "spl/base_notify.h"
#include "spl/ves/ves_stream.h"

namespace spl_test {

using VesHeader = std::variant<SPL_VES::VESSeqHdr, SPL_VES::VESSeqExt, SPL_VES::VESGop, SPL_VES::VESPictureHdr,
                               SPL_VES::VESPictureCodingExt, SPL_VES::VESHdrSeqDisplayExt, SPL_VES::VESHdrUserData>;

// Name and value of each field, syntax elements under the names trace_headers
// prints them with (derived values after them, prefixed with '=').
using Fields = std::vector<std::pair<std::string, int64_t>>;

struct VesEvent {
  SPL_VES::E_VESStreamState state;
  int64_t offset;
  VesHeader header;
};

Fields SyntaxFields(const VesHeader& header);
Fields DerivedFields(const VesHeader& header);
// One line: state, offset and every field, for equality and messages.
std::string Describe(const VesEvent& event);
std::vector<std::string> Describe(const std::vector<VesEvent>& events);

class VesRecorder : public SPL::BaseNotify {
 public:
  void Notify(SPL::StreamStateHelper* source) override;
  std::vector<VesEvent> events;
};

}  // namespace spl_test
