// The H.263 picture header of short-header streams (PTYPE and PLUSPTYPE),
// and the fixed layer settings under which such pictures are decoded.
#include "mpeg4dec/engine/header_parser.h"
#include "mpeg4dec/engine/engine_trace.h"

namespace mpeg4dec {

namespace {

// One standard picture size in luma samples and its division into GOBs. The product of the last
// two is the macroblock count: 176x144 has 9 * 11 = 99.
struct SourceFormat {
  int32_t width, height, gobs, macroblocksPerGob;
};
// Codes 1..5; 0 is forbidden, 6 custom, 7 extended PTYPE.
constexpr SourceFormat kSourceFormats[6] = {
    {0, 0, 0, 0}, {128, 96, 6, 8}, {176, 144, 9, 11}, {352, 288, 18, 22}, {704, 576, 18, 88}, {1408, 1152, 18, 352}};

}  // namespace

// The code is recorded even when the table has no size for it. Code 6 thus leaves the size and the
// GOB layout of an earlier header in place.
void HeaderParser::ApplySourceFormat(int32_t code) {
  shortHeader.sourceFormat = code;
  if (code >= 1 && code <= 5) {
    width = kSourceFormats[code].width;
    height = kSourceFormats[code].height;
    shortHeader.gobCount = kSourceFormats[code].gobs;
    shortHeader.macroblocksPerGob = kSourceFormats[code].macroblocksPerGob;
  }
}

// GOBs of a picture size: one macroblock row per GOB up to 400 lines, two
// up to 800, four above.
static void GobLayout(int32_t width, int32_t height, int32_t& gobs, int32_t& perGob) {
  // Both divisions round up, so the last GOB may be partly empty: 1280x720 has 45 macroblock rows
  // at two per GOB, which gives 23 GOBs of 80 * 2 = 160 macroblocks, the last with a single row.
  const int32_t rowsPerGob = height <= 400 ? 1 : height <= 800 ? 2 : 4;
  const int32_t mbRows = (height + 15) / 16;
  gobs = (mbRows + rowsPerGob - 1) / rowsPerGob;
  perGob = (width + 15) / 16 * rowsPerGob;
}

// Reads PLUSPTYPE and the fields between it and PQUANT. Returns 0, or a different non-zero code
// for each place where parsing can fail; the caller tests only for zero. The options are gathered
// in a local copy that replaces `lastOptions` once the slice flags are in, so a failure before
// that leaves the earlier options in force.
int HeaderParser::ParsePlusPtype() {
  ShortHeaderState& sh = shortHeader;
  ShortHeaderSummary& sum = shortHeaderSummary;
  const uint32_t ufep = reader.ReadBits(3);
  ShortHeaderState::Options o;
  if (ufep == 1) {
    o.valid = true;
    o.sourceFormat = static_cast<int32_t>(reader.ReadBits(3));
    if (o.sourceFormat == 0 || o.sourceFormat == 7) return 1;
    o.customPcf = static_cast<int32_t>(reader.ReadBit());
    o.umv = static_cast<int32_t>(reader.ReadBit());
    o.sac = static_cast<int32_t>(reader.ReadBit());
    o.ap = static_cast<int32_t>(reader.ReadBit());
    o.aic = static_cast<int32_t>(reader.ReadBit());
    o.df = static_cast<int32_t>(reader.ReadBit());
    o.ss = static_cast<int32_t>(reader.ReadBit());
    o.rps = static_cast<int32_t>(reader.ReadBit());
    o.isd = static_cast<int32_t>(reader.ReadBit());
    o.aiv = static_cast<int32_t>(reader.ReadBit());
    o.mq = static_cast<int32_t>(reader.ReadBit());
    // The options end in the fixed pattern 1000; another value means that the header is damaged or
    // was read from the wrong position.
    if (reader.ReadBits(4) != 0x8) return 2;
  } else if (ufep == 0) {
    // The options of the last header that had them stay in force.
    if (!sh.lastOptions.valid) return 3;
    o = sh.lastOptions;
  } else {
    return 4;
  }
  const uint32_t typeCode = reader.ReadBits(3);
  const uint32_t rpr = reader.ReadBit();
  const uint32_t rru = reader.ReadBit();
  const uint32_t rtype = reader.ReadBit();
  // Two reserved bits are ignored, but the bit after them must be 1.
  reader.ReadBits(2);
  if (!reader.ReadBit()) return 5;
  // Code 2 becomes 4, the value by which the caller knows that TRB and DBQUANT follow. Codes above
  // 2 turn into 0 just to let parsing go on, as they are noted as unsupported further down.
  vop.vop_coding_type = typeCode == 0 ? 0 : typeCode == 1 ? 1 : typeCode == 2 ? 4 : 0;
  sh.cpm = static_cast<int32_t>(reader.ReadBit());
  if (sh.cpm) reader.ReadBits(2);  // PSBI

  if (ufep == 1) {
    if (o.sourceFormat == 6) {
      sum.pixel_aspect_ratio = static_cast<int32_t>(reader.ReadBits(4));
      sum.picture_width_indication = static_cast<int32_t>(reader.ReadBits(9));
      reader.ReadBit();
      sum.picture_height_indication = static_cast<int32_t>(reader.ReadBits(9));
      // Code 15 means that the aspect ratio follows explicitly as two bytes.
      if (sum.pixel_aspect_ratio == 15) {
        sum.epar_width = static_cast<int32_t>(reader.ReadBits(8));
        sum.epar_height = static_cast<int32_t>(reader.ReadBits(8));
      }
      // The width is coded as a quarter less one and the height as a plain quarter, so only the
      // height can come out as zero. Indications of 43 and 36 give (43 + 1) * 4 = 176 by 36 * 4 =
      // 144.
      if (sum.picture_height_indication == 0) return 6;
      width = (sum.picture_width_indication + 1) * 4;
      height = sum.picture_height_indication * 4;
      sh.sourceFormat = 6;
      GobLayout(width, height, sh.gobCount, sh.macroblocksPerGob);
    } else {
      ApplySourceFormat(o.sourceFormat);
    }
    if (o.customPcf) {
      sum.clock_conversion_code = static_cast<int32_t>(reader.ReadBit());
      sum.clock_divisor = static_cast<int32_t>(reader.ReadBits(7));
    }
  } else {
    // The summary was cleared for this picture, so the size and clock fields that this header does
    // not repeat are copied from the last full one.
    const ShortHeaderSummary& last = sh.lastSummary;
    sum.pixel_aspect_ratio = last.pixel_aspect_ratio;
    sum.picture_width_indication = last.picture_width_indication;
    sum.picture_height_indication = last.picture_height_indication;
    sum.epar_width = last.epar_width;
    sum.epar_height = last.epar_height;
    sum.clock_conversion_code = last.clock_conversion_code;
    sum.clock_divisor = last.clock_divisor;
    sh.sourceFormat = o.sourceFormat;
  }
  // Read for either value of `ufep`, because the custom clock may be in force through the stored
  // options.
  if (o.customPcf) reader.ReadBits(2);  // ETR
  // With PLUSPTYPE an enabled option ends up as mode 2 in both branches below; mode 1 is left for
  // headers with a plain PTYPE. The caller derives the vector range from this mode.
  sh.umvMode = o.umv ? 1 : 0;
  if (ufep == 1) {
    if (o.umv) {
      sh.uui = DecodeVlc(reader, tables->uui, vopError);
      if (sh.uui == kNoVlcCode) return 7;
      sh.umvMode = 2;
    }
    if (o.ss) {
      o.rectangularSlices = static_cast<int32_t>(reader.ReadBit());
      o.arbitrarySliceOrder = static_cast<int32_t>(reader.ReadBit());
    }
    // Stored only here so that the copy includes the slice flags, which come after the options
    // word.
    sh.lastOptions = o;
  } else if (o.umv) {
    sh.umvMode = 2;
  }
  // Reference picture selection is noted as unsupported below, but its fields must still be read,
  // or PQUANT would be taken from the wrong position.
  if (o.rps) {
    reader.ReadBits(3);
    if (reader.ReadBit()) reader.ReadBits(10);  // TRPI, TRP
    if (DecodeVlc(reader, tables->bci, vopError) == kNoVlcCode) return 8;
  }
  sh.customPcf = o.customPcf;
  sh.advancedIntra = o.aic;
  sh.alternativeInterVlc = o.aiv;
  sh.advancedPrediction = o.ap;
  sh.arithmeticCoding = o.sac;
  sh.sliceStructured = o.ss;
  sh.rectangularSlices = o.ss ? o.rectangularSlices : 0;
  sh.arbitrarySliceOrder = o.ss ? o.arbitrarySliceOrder : 0;
  // RTYPE is the rounding control of P pictures.
  vop.vop_rounding_type = vop.vop_coding_type == 1 ? static_cast<int32_t>(rtype) : 0;

  sum.picture_coding_type = static_cast<uint8_t>(typeCode);
  sum.plusptype = 1;
  sum.custom_pcf = static_cast<uint8_t>(o.customPcf);
  sum.syntax_based_arithmetic_coding = static_cast<uint8_t>(o.sac);
  sum.advanced_intra_coding = static_cast<uint8_t>(o.aic);
  sum.deblocking_filter = static_cast<uint8_t>(o.df);
  sum.slice_structured = static_cast<uint8_t>(o.ss);
  sum.reference_picture_selection = static_cast<uint8_t>(o.rps);
  sum.independent_segment_decoding = static_cast<uint8_t>(o.isd);
  sum.alternative_inter_vlc = static_cast<uint8_t>(o.aiv);
  sum.modified_quantization = static_cast<uint8_t>(o.mq);
  sum.reference_picture_resampling = static_cast<uint8_t>(rpr);
  sum.reduced_resolution_update = static_cast<uint8_t>(rru);
  sum.rounding_type = static_cast<int32_t>(rtype);
  // With `ufep` 0 no UUI is read here, so the value is the one an earlier header left.
  sum.uui = sh.umvMode == 2 ? sh.uui : 0;
  sum.advanced_prediction = static_cast<uint8_t>(o.ap);
  sum.unrestricted_motion_vectors = static_cast<uint8_t>(o.umv);
  // Only a full header is saved, since this copy supplies the fields that a header with `ufep` 0
  // leaves out.
  if (ufep == 1) sh.lastSummary = sum;

  // Tools whose syntax or decoding the engine lacks: the picture is skipped
  // whole rather than decoded wrongly. Overlapped compensation predicts a
  // row once it is decoded, which slices in any order do not promise.
  NoteUnsupported(typeCode == 2, UnsupportedTool::PbFrames);
  NoteUnsupported(typeCode > 2, UnsupportedTool::PictureType);
  NoteUnsupported(o.sac, UnsupportedTool::ArithmeticCoding);
  NoteUnsupported(o.df, UnsupportedTool::DeblockingFilter);
  NoteUnsupported(sh.rectangularSlices, UnsupportedTool::RectangularSlices);
  NoteUnsupported(sh.arbitrarySliceOrder && o.ap, UnsupportedTool::ArbitrarySliceOrderWithOverlap);
  NoteUnsupported(o.mq, UnsupportedTool::ModifiedQuantisation);
  NoteUnsupported(o.rps, UnsupportedTool::ReferencePictureSelection);
  NoteUnsupported(o.isd, UnsupportedTool::IndependentSegments);
  NoteUnsupported(rpr, UnsupportedTool::ReferenceResampling);
  NoteUnsupported(rru, UnsupportedTool::ReducedResolution);
  return 0;
}

// Returns false for a forbidden source format, a bad PLUSPTYPE, an unknown picture size or data
// that ends early. State is written while parsing, so after a failure `vop` and `shortHeader` hold
// a partly read header. An unsupported tool is not a failure: it is noted and the result is still
// true.
bool HeaderParser::video_plane_with_short_header() {
  // Taken before parsing can change the size, for the comparison that sets `sizeChanged` at the
  // end.
  previousWidth = width;
  previousHeight = height;
  shortHeaderSummary = ShortHeaderSummary{};
  ShortHeaderSummary& sum = shortHeaderSummary;
  sum.filled = 1;
  // The two time bases run on from picture to picture, so they are carried over the reset of
  // `vop`.
  const VopState keepTimes = vop;
  vop = VopState{};
  vop.timeBaseLast = keepTimes.timeBaseLast;
  vop.timeBasePrevious = keepTimes.timeBasePrevious;
  gov.seen = 0;
  volSummary.filled = 0;
  vopSummary.filled = 0;
  vosSeen = 0;
  unsupported = UnsupportedTool::None;
  unsupportedTools = 0;
  ShortHeaderState& sh = shortHeader;

  sh.temporalReference = static_cast<int32_t>(reader.ReadBits(8));
  reader.ReadBits(2);
  reader.ReadBits(3);  // split screen, document camera, freeze picture release
  const int32_t format = static_cast<int32_t>(reader.ReadBits(3));
  if (format == 0) {
    EngineTrace("Error video_plane_with_short_header: Wrong Source Format in video_plane_with_short_header()\n");
    return false;
  }
  bool plus = false;
  sh.umvMode = 0;
  sh.pbFrames = sh.dbquant = 0;
  // `shortHeader` lasts between pictures and a plain PTYPE does not carry these flags, so without
  // the reset the slices or custom clock of an earlier PLUSPTYPE header would stay in force.
  sh.customPcf = sh.advancedIntra = sh.alternativeInterVlc = 0;
  sh.cpm = sh.sliceStructured = sh.rectangularSlices = sh.arbitrarySliceOrder = 0;
  if (format == 7) {
    if (ParsePlusPtype() != 0) {
      EngineTrace("Error video_plane_with_short_header: Wrong PLUSPTYPE in video_plane_with_short_header()\n");
      return false;
    }
    plus = true;
  } else {
    ApplySourceFormat(format);
    vop.vop_coding_type = static_cast<int32_t>(reader.ReadBit());
    sh.umvMode = static_cast<int32_t>(reader.ReadBit());
    sh.arithmeticCoding = static_cast<int32_t>(reader.ReadBit());
    sh.advancedPrediction = static_cast<int32_t>(reader.ReadBit());
    sh.pbFrames = static_cast<int32_t>(reader.ReadBit());
    sum.picture_coding_type = static_cast<uint8_t>(vop.vop_coding_type);
    sum.advanced_prediction = static_cast<uint8_t>(sh.advancedPrediction);
    sum.unrestricted_motion_vectors = static_cast<uint8_t>(sh.umvMode);
    sum.pb_frames = sh.pbFrames;
    NoteUnsupported(sh.pbFrames, UnsupportedTool::PbFrames);
    NoteUnsupported(sh.arithmeticCoding, UnsupportedTool::ArithmeticCoding);
  }
  // A custom size needs an earlier header that set one.
  if (width <= 0 || height <= 0) return false;
  const int32_t pquant = static_cast<int32_t>(reader.ReadBits(5));
  vop.intraQuant = vop.quant = pquant;
  // With PLUSPTYPE the CPM bit comes before PQUANT and has been read already; with a plain PTYPE
  // it comes after.
  if (!plus) {
    sh.cpm = static_cast<int32_t>(reader.ReadBit());
    if (sh.cpm) reader.ReadBits(2);  // PSBI
  }
  // `pbFrames` covers a plain PTYPE and coding type 4 the PLUSPTYPE form. A custom picture clock
  // widens TRB from 3 to 5 bits.
  if (sh.pbFrames || vop.vop_coding_type == 4) {
    reader.ReadBits(sh.customPcf ? 5 : 3);  // TRB
    sh.dbquant = static_cast<int32_t>(reader.ReadBits(2));
  }
  // Each 1 bit announces one more byte, which is skipped. The overrun test inside the loop ends it
  // at the end of the data, whatever bits the reader returns there.
  while (reader.ReadBit()) {  // PEI, PSPARE
    reader.ReadBits(8);
    if (reader.Overrun()) return false;
  }
  if (reader.Overrun()) return false;

  // The fixed settings under which the MPEG-4 layers decode an H.263 picture.
  vop.vop_time_increment = 0;
  vop.vop_coded = 1;
  vop.unrestrictedVectors = sh.umvMode;
  video_object_id = 1;
  LayerState& l = layer;
  l.vop_time_increment_resolution = 30;
  l.timeIncrementBits = 4;
  l.video_object_layer_shape = 0;
  l.binaryOnly = false;
  // Advanced prediction brings overlapped compensation with it.
  l.obmc_disable = sh.advancedPrediction ? 0 : 1;
  l.sprite_enable = 0;
  l.spriteMode = SpriteMode::None;
  l.not_8_bit = 0;
  l.quant_precision = 5;
  l.bits_per_pixel = 8;
  l.quant_type = 0;
  l.data_partitioned = 0;
  l.reversible_vlc = 0;
  l.scalability = 0;
  l.parsed = true;
  l.quarter_sample = 0;
  l.interlaced = 0;
  l.width = width;
  l.height = height;
  vop.intra_dc_vlc_thr = 0;
  vop.alternate_vertical_scan_flag = 0;

  sum.temporal_reference = sh.temporalReference;
  sum.source_format = sh.sourceFormat;
  sum.pquant = pquant;
  sum.dbquant = sh.dbquant;
  EstimateH263ProfileLevel(sum, width, height);

  vop.vop_fcode_forward = vop.vop_fcode_backward = 1;
  vop.forwardScale = vop.backwardScale = 1;
  int32_t range = 32;
  if (sh.umvMode == 1) range = 64;
  else if (sh.umvMode == 2) range = width <= 352 ? 64 : width <= 704 ? 128 : width <= 1408 ? 256 : 512;
  vop.forwardRange = vop.backwardRange = range;

  // An output size that is already set is kept; only an unset one follows the picture.
  if (outputWidth <= 0 || outputHeight <= 0) {
    outputWidth = width;
    outputHeight = height;
  }
  volSummary.filled = 1;
  volSummary.width = static_cast<uint16_t>(width);
  volSummary.height = static_cast<uint16_t>(height);
  // A previous size of 0 means that there was no picture to compare with, so the first one does
  // not count as a change.
  sizeChanged = previousWidth != 0 && previousHeight != 0 && (previousWidth != width || previousHeight != height);
  statusFlags |= 0x800;
  return true;
}

}  // namespace mpeg4dec
