/*
 * Turns the coded units given to the decoder into a record for each delivered picture. A unit
 * first updates the sequence-level state and is then kept with a shared pointer to it, so a
 * picture put out later still finds the headers it was coded with. NextPicture only fetches the
 * kept unit by its serial; Build does the costly part, copying headers and walking slices into the
 * macroblock table. A state that units may share is not edited: new headers go into a fresh copy.
 */
#include "outside/ostrevin/ostrevin_records.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
}

#include "outside/common/start_code_units.h"
#include "outside/ostrevin/mpeg2_walker.h"
#include "spl/ves/ves_gop.h"
#include "spl/ves/ves_hdr_seq_display_ext.h"
#include "spl/ves/ves_picture_coding_ext.h"
#include "spl/ves/ves_picture_hdr.h"
#include "spl/ves/ves_quant_matrix_ext.h"
#include "spl/ves/ves_seq_ext.h"
#include "spl/ves/ves_seq_hdr.h"
#include "spl/ves/ves_start_code.h"

namespace outside {

using namespace mpeg2_records;

namespace {

// Slice start codes are 0x01 to 0xAF; 0x00 starts a picture and 0xB3 a sequence header. The header
// scans use this test to stop before slice data.
bool IsSliceCode(uint8_t code) { return code >= 0x01 && code <= 0xAF; }

// Widens each 8-bit weight to 32 bits in the order the parser left it. The array references make
// any size but 64 fail to compile.
void CopyMatrix(const uint8_t (&from)[64], int32_t (&to)[64]) { std::copy(std::begin(from), std::end(from), to); }

// Values go in as coded. The sizes here lack their upper bits, which Build adds from the sequence
// extension.
void FillSequenceHeader(const SPL_VES::VESSeqHdr& h, Mpeg2SequenceHeaderRecord& r) {
  r = {};
  r.horizontal_size_value = h.horizontal_size_value;
  r.vertical_size_value = h.vertical_size_value;
  r.aspect_ratio_information = h.aspect_ratio_information;
  r.frame_rate_code = h.frame_rate_code;
  r.bit_rate_value = static_cast<int32_t>(h.bit_rate_value);
  r.vbv_buffer_size_value = h.vbv_buffer_size;
  r.constrained_parameters_flag = h.constrained_parameters_flag;
  r.load_intra_quantiser_matrix = h.load_intra_quantiser_matrix;
  CopyMatrix(h.intra_quantiser_matrix, r.intra_quantiser_matrix);
  r.load_non_intra_quantiser_matrix = h.load_non_intra_quantiser_matrix;
  CopyMatrix(h.non_intra_quantiser_matrix, r.non_intra_quantiser_matrix);
}

void FillSequenceExtension(const SPL_VES::VESSeqExt& e, Mpeg2SequenceExtensionRecord& r) {
  r = {};
  r.profile_and_level_indication = e.profile_and_level_indication;
  r.progressive_sequence = e.progressive_sequence;
  r.chroma_format = e.chroma_format;
  r.horizontal_size_extension = e.horizontal_size_extension;
  r.vertical_size_extension = e.vertical_size_extension;
  r.bit_rate_extension = e.bit_rate_extension;
  r.marker_bit = e.marker_bit;
  r.vbv_buffer_size_extension = e.vbv_buffer_size_extension;
  r.low_delay = e.low_delay;
  r.frame_rate_extension_n = e.frame_rate_extension_n;
  r.frame_rate_extension_d = e.frame_rate_extension_d;
}

void FillDisplayExtension(const SPL_VES::VESHdrSeqDisplayExt& e, Mpeg2SequenceDisplayExtensionRecord& r) {
  r = {};
  r.video_format = e.video_format;
  r.colour_description = e.colour_description;
  r.colour_primaries = e.colour_primaries;
  r.transfer_characteristics = e.transfer_characteristics;
  r.matrix_coefficients = e.matrix_coefficients;
  r.display_horizontal_size = e.display_horizontal_size;
  r.marker_bit = e.marker_bit;
  r.display_vertical_size = e.display_vertical_size;
}

// Rebuilds the 25-bit time code from its parsed fields. For 01:02:03, picture 4, without
// drop_frame_flag, that is 524288 + 16384 + 4096 + 192 + 4 = 544964. The masks keep an oversized
// field from spilling into its neighbour, and the marker bit is set whatever the stream held.
void FillGop(const SPL_VES::VESGop& g, Mpeg2GopHeaderRecord& r) {
  r = {};
  // As coded: drop_frame_flag, hours, minutes, marker bit, seconds, pictures.
  r.time_code = (g.drop_frame_flag ? 1 << 24 : 0) | (g.time_code_hours & 0x1F) << 19 |
                (g.time_code_minutes & 0x3F) << 13 | 1 << 12 | (g.time_code_seconds & 0x3F) << 6 |
                (g.time_code_pictures & 0x3F);
  r.closed_gop = g.closed_gop;
  r.broken_link = g.broken_link;
}

// The f_codes here give the vector range of MPEG-1 pictures; MPEG-2 pictures take theirs from the
// coding extension.
void FillPictureHeader(const SPL_VES::VESPictureHdr& h, Mpeg2PictureHeaderRecord& r) {
  r = {};
  r.temporal_reference = h.temporal_reference;
  r.picture_coding_type = h.picture_coding_type;
  r.vbv_delay = h.vbv_delay;
  r.full_pel_forward_vector = h.full_pel_forward_vector;
  r.forward_f_code = h.forward_f_code;
  r.full_pel_backward_vector = h.full_pel_backward_vector;
  r.backward_f_code = h.backward_f_code;
}

void FillCodingExtension(const SPL_VES::VESPictureCodingExt& e, Mpeg2PictureCodingExtensionRecord& r) {
  r = {};
  // The first index is the direction, 0 forward and 1 backward; the second is 0 for horizontal and
  // 1 for vertical.
  for (int s = 0; s < 2; ++s)
    for (int t = 0; t < 2; ++t) r.f_code[s][t] = e.f_code[s][t];
  r.intra_dc_precision = e.intra_dc_precision;
  r.picture_structure = e.picture_structure;
  r.top_field_first = e.top_field_first;
  r.frame_pred_frame_dct = e.frame_pred_frame_dct;
  r.concealment_motion_vectors = e.concealment_motion_vectors;
  r.q_scale_type = e.q_scale_type;
  r.intra_vlc_format = e.intra_vlc_format;
  r.alternate_scan = e.alternate_scan;
  r.repeat_first_field = e.repeat_first_field;
  r.chroma_420_type = e.chroma_420_type;
  r.progressive_frame = e.progressive_frame;
  r.composite_display_flag = e.composite_display_flag;
  r.v_axis = e.v_axis;
  r.field_sequence = e.field_sequence;
  r.sub_carrier = e.sub_carrier;
  r.burst_amplitude = e.burst_amplitude;
  r.sub_carrier_phase = e.sub_carrier_phase;
}

// The picture header and coding extension of a unit (before its slices).
struct PictureHeaders {
  SPL_VES::VESPictureHdr header;
  SPL_VES::VESPictureCodingExt coding;
  size_t firstSlice = 0;  // offset of the first slice's start code, or the unit's size
};

// Scans the start codes up to the first slice. The first picture header that parses wins, and a
// coding extension counts only after it, so an extension ahead of the header is passed over. A
// missing or broken header shows as IsValid() false, which callers must check.
PictureHeaders ReadPictureHeaders(std::span<const uint8_t> bytes) {
  PictureHeaders h;
  const uint8_t* end = bytes.data() + bytes.size();
  h.firstSlice = ForEachStartCodeUnitBefore(bytes, IsSliceCode, [&](const uint8_t* unit, size_t) {
    // The callback gets a pointer to the byte after 00 00 01, while the parsers want the prefix
    // too, hence the three bytes back.
    const uint8_t* at = unit - 3;
    const auto size = static_cast<uint32_t>(std::min<size_t>(static_cast<size_t>(end - at), UINT32_MAX));
    if (unit[0] == SPL_VES::kPictureStartCode && !h.header.IsValid()) h.header.Parse(at, size);
    else if (h.header.IsValid() && SPL_VES::IsExtension(at, size, SPL_VES::kPictureCodingExtensionId))
      h.coding.Parse(at, size);
  });
  return h;
}

// Stands in when no sequence header has been seen. Its sizes are zero, so Build ends with an empty
// table and a null `mbs`.
const Mpeg2SequenceState kNoSequence{};

}  // namespace

OstrevinRecords::OstrevinRecords() = default;
OstrevinRecords::~OstrevinRecords() = default;

void OstrevinRecords::Restart(std::span<const uint8_t> streamHeaders) {
  DropUnits();
  // Must come before the new headers are read, because TakeSequenceHeaders starts from a copy of
  // state_ and would carry the old stream's headers over.
  state_.reset();
  walkErrors_ = 0;
  TakeSequenceHeaders(streamHeaders);
}

void OstrevinRecords::DropUnits() { units_.Clear(); }

// Works by copy on write. The first header that parses makes `edit` copy state_, and later ones in
// the same call write to that copy. Bytes without headers make no copy, so successive units share
// one state.
void OstrevinRecords::TakeSequenceHeaders(std::span<const uint8_t> bytes) {
  std::shared_ptr<Mpeg2SequenceState> changed;
  auto edit = [&]() -> Mpeg2SequenceState& {
    if (!changed) changed = state_ ? std::make_shared<Mpeg2SequenceState>(*state_) : std::make_shared<Mpeg2SequenceState>();
    return *changed;
  };
  const uint8_t* end = bytes.data() + bytes.size();
  ForEachStartCodeUnitBefore(bytes, IsSliceCode, [&](const uint8_t* unit, size_t) {
    const uint8_t* at = unit - 3;
    // The size runs to the end of the bytes, not to the next start code, so a parser can also see
    // what follows its own header.
    const auto size = static_cast<uint32_t>(std::min<size_t>(static_cast<size_t>(end - at), UINT32_MAX));
    switch (unit[0]) {
      case SPL_VES::kSequenceHeaderCode: {
        SPL_VES::VESSeqHdr h;
        // Parsing into a local comes before edit(), here and in the cases below, so a damaged
        // header leaves the values in force untouched. The return ends only this callback, and the
        // scan goes on.
        if (!h.Parse(at, size)) return;
        Mpeg2SequenceState& s = edit();
        FillSequenceHeader(h, s.sequence_header);
        s.sequence = h;
        s.sequence_header_present = 1;
        // A sequence header without an extension after it is MPEG-1.
        if (!h.is_mpeg2 && !h.IsMpeg2Unknown()) s.sequence_extension_present = 0;
        return;
      }
      case SPL_VES::kGroupStartCode: {
        SPL_VES::VESGop g;
        if (!g.Parse(at, size)) return;
        Mpeg2SequenceState& s = edit();
        FillGop(g, s.gop_header);
        s.gop_header_present = 1;
        return;
      }
      case SPL_VES::kExtensionStartCode: {
        if (SPL_VES::IsExtension(at, size, SPL_VES::kSequenceExtensionId)) {
          SPL_VES::VESSeqExt e;
          if (!e.Parse(at, size)) return;
          Mpeg2SequenceState& s = edit();
          FillSequenceExtension(e, s.sequence_extension);
          s.extension = e;
          s.sequence_extension_present = 1;
        } else if (SPL_VES::IsExtension(at, size, SPL_VES::kSequenceDisplayExtensionId)) {
          SPL_VES::VESHdrSeqDisplayExt e;
          if (!e.Parse(at, size)) return;
          Mpeg2SequenceState& s = edit();
          FillDisplayExtension(e, s.sequence_display_extension);
          s.sequence_display_extension_present = 1;
        } else if (SPL_VES::IsExtension(at, size, SPL_VES::kQuantMatrixExtensionId)) {
          // The matrices it loads are those in force from this picture on.
          SPL_VES::VESQuantMatrixExt q;
          if (!q.Parse(at, size)) return;
          Mpeg2SequenceState& s = edit();
          // Each matrix is replaced only if its own flag is set; the other stays in force. The
          // next sequence header overwrites both.
          if (q.load_intra_quantiser_matrix) {
            s.sequence_header.load_intra_quantiser_matrix = 1;
            CopyMatrix(q.intra_quantiser_matrix, s.sequence_header.intra_quantiser_matrix);
          }
          if (q.load_non_intra_quantiser_matrix) {
            s.sequence_header.load_non_intra_quantiser_matrix = 1;
            CopyMatrix(q.non_intra_quantiser_matrix, s.sequence_header.non_intra_quantiser_matrix);
          }
        }
        return;
      }
      default: return;
    }
  });
  // Replaces the pointer, not the object, so units kept earlier hold on to the state they were
  // stored with.
  if (changed) state_ = std::move(changed);
}

void OstrevinRecords::KeepUnit(int64_t serial, std::span<const uint8_t> unit) {
  // Has to precede Keep, so that headers at the front of this unit already apply to the unit
  // itself.
  TakeSequenceHeaders(unit);
  units_.Keep(serial, unit, state_);
}

// The frame's pts carries the serial given to KeepUnit, not a time, and is the key to the coded
// unit.
void OstrevinRecords::NextPicture(const AVFrame& picture) {
  units_.Take(picture.pts, &first_);
  serial_ = picture.pts;
  PictureChanged();
}

// Fills the record from first_. The record object is reused between pictures, so each part is
// assigned anew, or cleared when the picture lacks it; otherwise the previous picture's values
// would show through.
void OstrevinRecords::Build() {
  if (!record_) record_ = std::make_unique<Mpeg2PictureInfo>();
  Mpeg2PictureInfo& r = *record_;
  // The unit's own state comes first, since state_ may already reflect units read ahead of the
  // picture being delivered.
  const Mpeg2SequenceState& state = first_.state ? *first_.state : state_ ? *state_ : kNoSequence;
  r.sequence_header = state.sequence_header;
  r.sequence_header_present = state.sequence_header_present;
  r.sequence_extension = state.sequence_extension;
  r.sequence_extension_present = state.sequence_extension_present;
  r.sequence_display_extension = state.sequence_display_extension;
  r.sequence_display_extension_present = state.sequence_display_extension_present;
  r.gop_header = state.gop_header;
  r.gop_header_present = state.gop_header_present;
  r.mpeg2 = state.sequence_extension_present;

  const PictureHeaders picture = ReadPictureHeaders(first_.bytes);
  r.picture_header_present = picture.header.IsValid() ? 1 : 0;
  if (r.picture_header_present) FillPictureHeader(picture.header, r.picture_header);
  else r.picture_header = {};
  // A coding extension counts only within an MPEG-2 sequence; without it the picture is recorded
  // as a frame.
  const bool coded = r.mpeg2 && picture.coding.IsValid();
  r.picture_coding_extension_present = coded ? 1 : 0;
  if (coded) FillCodingExtension(picture.coding, r.picture_coding_extension);
  else r.picture_coding_extension = {};
  // MPEG-1 has frames only.
  r.picture_structure = coded ? picture.coding.picture_structure : kMpeg2FramePicture;

  const int width = state.sequence_header.horizontal_size_value | state.sequence_extension.horizontal_size_extension << 12;
  const int height = state.sequence_header.vertical_size_value | state.sequence_extension.vertical_size_extension << 12;
  // Interlaced MPEG-2 frames are a whole number of field macroblock rows;
  // a field pair's table holds both fields' rows.
  const bool interlacedSequence = r.mpeg2 && !state.sequence_extension.progressive_sequence;
  r.width_mbs = (width + 15) / 16;
  // A height of 720 gives 2 * (751 / 32) = 46 rows when interlaced, 23 for each field, but 735 /
  // 16 = 45 otherwise.
  r.height_mbs = interlacedSequence ? 2 * ((height + 31) / 32) : (height + 15) / 16;
  // Resets every entry, so macroblocks the walk doesn't reach keep default values. The record
  // points into this vector, so its table lasts only until the next Build.
  mbs_.assign(static_cast<size_t>(r.width_mbs) * static_cast<size_t>(r.height_mbs), Mpeg2MbInfo{});
  r.mbs = mbs_.empty() ? nullptr : mbs_.data();
  if (!r.picture_header_present || !state.sequence_header_present || mbs_.empty()) return;
  const int slices = Walk(state, first_.bytes, 0, 0);
  // The other field is a unit of its own, kept under the next serial. The lookup comes after the
  // first walk, whose slice count is passed on to the second.
  const Units::Unit* second = r.picture_structure == kMpeg2FramePicture ? nullptr : units_.Find(serial_ + 1);
  if (!second) return;
  // The second field of the pair, when the next unit is the other field.
  const PictureHeaders next = ReadPictureHeaders(second->bytes);
  const int other = r.picture_structure == 1 ? 2 : 1;
  // If the next unit is not the opposite field, the lower half of the table keeps its default
  // entries.
  if (next.header.IsValid() && next.coding.IsValid() && next.coding.picture_structure == other)
    Walk(second->state ? *second->state : state, second->bytes, r.height_mbs / 2, slices);
}

// Needs record_ to hold the table's dimensions and mbs_ to be sized to them, which Build does
// first. It returns 0 without touching the table when the headers are invalid or the picture
// doesn't fit.
int OstrevinRecords::Walk(const Mpeg2SequenceState& state, std::span<const uint8_t> unit, int firstRow,
                          int firstSlice) {
  const PictureHeaders picture = ReadPictureHeaders(unit);
  if (!picture.header.IsValid() || !state.sequence.IsValid()) return 0;
  // Both extensions are passed or neither: null pointers for the two make the parameters those of
  // an MPEG-1 picture.
  const bool mpeg2 = state.sequence_extension_present && picture.coding.IsValid();
  const ostrevin::Mpeg2WalkParams params = ostrevin::Mpeg2WalkParamsOf(
      state.sequence, mpeg2 ? &state.extension : nullptr, picture.header, mpeg2 ? &picture.coding : nullptr);
  const Mpeg2PictureInfo& r = *record_;
  // The walk writes width × its rows: they must lie inside the table.
  if (params.width_mbs != r.width_mbs || firstRow + params.height_mbs > r.height_mbs) return 0;
  const ostrevin::Mpeg2WalkResult result =
      ostrevin::WalkMpeg2Picture(params, unit.data() + picture.firstSlice, unit.size() - picture.firstSlice,
                                 mbs_.data() + static_cast<size_t>(firstRow) * static_cast<size_t>(r.width_mbs),
                                 firstSlice);
  // Adds up over pictures until Restart clears it.
  walkErrors_ += static_cast<uint32_t>(result.errors);
  return result.slices;
}

}  // namespace outside
