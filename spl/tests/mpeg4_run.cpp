/*
 * Turns the events a recorder has collected into one line of text each, so that whole runs can be
 * compared or printed. A line starts with state and offset, and a visitor chosen by the type of
 * the stored header appends its main fields.
 */
#include "spl/tests/mpeg4_run.h"

#include <sstream>

namespace spl_test {

using namespace SPL_MPEG4;

namespace {

// Joins several lambdas into one visitor by inheriting the call operator of each; the deduction
// guide lets the types be taken from the braces.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

std::vector<std::string> Describe(const Mpeg4Recorder& recorder) {
  std::vector<std::string> lines;
  for (const auto& e : recorder.events) {
    std::ostringstream s;
    // Written before the visit, so headers caught by the empty generic lambda at the end still
    // give a line.
    s << e.state << '@' << e.offset;
    // The int() casts make a field of character size print as a number. The generic lambda accepts
    // any header without a better match; without it a type not listed would not compile.
    std::visit(Overloaded{[&](const MPEG4HdrVidObjLayer& h) {
                            s << " type " << int(h.video_object_type_indication) << " verid "
                              << int(h.video_object_layer_verid) << " res " << h.vop_time_increment_resolution << ' '
                              << h.video_object_layer_width << 'x' << h.video_object_layer_height << " il "
                              << h.interlaced << " qpel " << h.quarter_sample << " dp " << h.data_partitioned
                              << " quant " << h.quant_type;
                          },
                          [&](const MPEG4HdrVidObjPlane& h) {
                            s << " vop " << int(h.vop_coding_type) << " mtb " << h.modulo_time_base << " inc "
                              << h.vop_time_increment << " coded " << h.vop_coded << " round "
                              << int(h.vop_rounding_type) << " dc " << int(h.intra_dc_vlc_thr);
                          },
                          [&](const MPEG4HdrGOV& h) {
                            s << " gov " << int(h.time_code_hours) << ':' << int(h.time_code_minutes) << ':'
                              << int(h.time_code_seconds) << ' ' << h.closed_gov << h.broken_link;
                          },
                          [&](const MPEG4HdrVisObjStart& h) {
                            s << " vo " << int(h.visual_object_verid) << ' ' << int(h.visual_object_type);
                          },
                          [&](const MPEG4HdrVisObjSeqStart& h) { s << " vos " << int(h.profile_and_level_indication); },
                          [](const auto&) {}},
               e.header);
    lines.push_back(s.str());
  }
  return lines;
}

}  // namespace spl_test
