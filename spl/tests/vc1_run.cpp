/*
 * Turns a recorder's events into plain text, one line each, so that two runs over the same bytes
 * can be compared as lists of strings. An event with some other header still gets its line, with
 * state and offset alone.
 */
#include "spl/tests/vc1_run.h"

#include <sstream>

namespace spl_test {

using namespace SPL_VC1;

std::vector<std::string> Describe(const Vc1Recorder& recorder) {
  std::vector<std::string> lines;
  for (const auto& e : recorder.events) {
    std::ostringstream s;
    s << e.state << '@' << e.offset;
    // The int casts make a byte-sized field print as a number, where the stream would write a
    // character.
    if (const auto* p = std::get_if<VC1HdrPictureLayer>(&e.header)) {
      s << " fcm " << int(p->fcm) << " ptype " << int(p->ptype) << " fptype " << int(p->fptype) << " second "
        << p->second_field;
      for (int f = 0; f < 2; ++f)
        s << " [" << int(p->pqindex[f]) << ' ' << int(p->mvmode[f]) << ' ' << int(p->transacfrm[f]) << ' '
          << p->transdctab[f] << ' ' << int(p->pqdiff[f]) << ']';
    } else if (const auto* q = std::get_if<VC1HdrSequenceLayer>(&e.header)) {
      s << " profile " << int(q->profile) << " valid " << q->IsValid() << " interlace " << q->interlace;
    } else if (const auto* ep = std::get_if<VC1HdrEntryPoint>(&e.header)) {
      s << " dquant " << int(ep->dquant) << " coded " << ep->coded_width << 'x' << ep->coded_height;
    }
    lines.push_back(s.str());
  }
  return lines;
}

}  // namespace spl_test
