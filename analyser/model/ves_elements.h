#pragma once
// The elements of MPEG-1/2 video: each keeps a copy of its header (public,
// for the shell's dialogs) and describes it as coloured text. Groups of
// pictures and pictures also keep their number in the stream. The sequence
// extension, group of pictures, picture header and picture coding extension
// add their detail lines only while the element is open.

#include <cstdint>
#include <memory>

#include "analyser/model/syntax_element.h"
#include "analyser/model/text_block.h"
#include "spl/ves/ves_gop.h"
#include "spl/ves/ves_hdr_seq_display_ext.h"
#include "spl/ves/ves_hdr_user_data.h"
#include "spl/ves/ves_picture_coding_ext.h"
#include "spl/ves/ves_picture_hdr.h"
#include "spl/ves/ves_seq_ext.h"
#include "spl/ves/ves_seq_hdr.h"

// A sequence header and its extension repeat unchanged before every group
// of pictures: their elements share one copy while it stays the same.
class CVESSeqHdrElement : public CSyntaxElement {
 public:
  // Throws std::bad_alloc when h cannot be copied.
  CVESSeqHdrElement(int64_t position, const SPL_VES::VESSeqHdr& h);
  // h must not be null.
  CVESSeqHdrElement(int64_t position, std::shared_ptr<const SPL_VES::VESSeqHdr> h);
  void Describe(CTextBlock& block) const override;

 private:
  std::shared_ptr<const SPL_VES::VESSeqHdr> shared_;

 public:
  const SPL_VES::VESSeqHdr& header;
};

class CVESSeqExtElement : public CSyntaxElement {
 public:
  // Throws std::bad_alloc when h cannot be copied.
  CVESSeqExtElement(int64_t position, const SPL_VES::VESSeqExt& h);
  // h must not be null.
  CVESSeqExtElement(int64_t position, std::shared_ptr<const SPL_VES::VESSeqExt> h);
  void Describe(CTextBlock& block) const override;

 private:
  std::shared_ptr<const SPL_VES::VESSeqExt> shared_;

 public:
  const SPL_VES::VESSeqExt& header;
};

// The syntax elements of a group of pictures header, without the parser's
// state.
struct CVESGopCopy {
  explicit CVESGopCopy(const SPL_VES::VESGop& h);

  uint8_t drop_frame_flag;
  uint8_t time_code_hours;
  uint8_t time_code_minutes;
  uint8_t time_code_seconds;
  uint8_t time_code_pictures;
  uint8_t closed_gop;
  uint8_t broken_link;
};

class CVESGopElement : public CSyntaxElement {
 public:
  CVESGopElement(int64_t position, const SPL_VES::VESGop& h, int64_t gopNumber);
  CVESGopElement(int64_t position, const CVESGopCopy& h, int64_t gopNumber);
  void Describe(CTextBlock& block) const override;
  CVESGopCopy header;
  int64_t number;  // 0 for the stream's first group of pictures
};

class CVESHdrSeqDisplayExtElement : public CSyntaxElement {
 public:
  CVESHdrSeqDisplayExtElement(int64_t position, const SPL_VES::VESHdrSeqDisplayExt& h);
  void Describe(CTextBlock& block) const override;
  SPL_VES::VESHdrSeqDisplayExt header;
};

// A picture header and its coding extension come with every picture: their
// elements keep each syntax element in as many bits as the syntax gives it,
// without the parser's state.
struct CVESPictureHeaderCopy {
  explicit CVESPictureHeaderCopy(const SPL_VES::VESPictureHdr& h);

  uint16_t temporal_reference;
  uint16_t vbv_delay;
  uint8_t picture_coding_type : 3;
  uint8_t full_pel_forward_vector : 1;
  uint8_t full_pel_backward_vector : 1;
  uint8_t forward_f_code : 3;
  uint8_t backward_f_code : 3;
};

class CVESPictureHdrElement : public CSyntaxElement {
 public:
  CVESPictureHdrElement(int64_t position, const SPL_VES::VESPictureHdr& h, int64_t pictureNumber);
  CVESPictureHdrElement(int64_t position, const CVESPictureHeaderCopy& h, int64_t pictureNumber);
  void Describe(CTextBlock& block) const override;
  CVESPictureHeaderCopy header;
  int64_t number;  // 0 for the stream's first picture, in coding order
};

struct CVESPictureCodingExtCopy {
  explicit CVESPictureCodingExtCopy(const SPL_VES::VESPictureCodingExt& h);

  uint8_t f_code[2][2];
  uint8_t burst_amplitude;
  uint8_t sub_carrier_phase;
  uint8_t intra_dc_precision : 2;
  uint8_t picture_structure : 2;
  uint8_t field_sequence : 3;
  uint8_t top_field_first : 1;
  uint8_t frame_pred_frame_dct : 1;
  uint8_t concealment_motion_vectors : 1;
  uint8_t q_scale_type : 1;
  uint8_t intra_vlc_format : 1;
  uint8_t alternate_scan : 1;
  uint8_t repeat_first_field : 1;
  uint8_t chroma_420_type : 1;
  uint8_t progressive_frame : 1;
  uint8_t composite_display_flag : 1;
  uint8_t v_axis : 1;
  uint8_t sub_carrier : 1;
};

class CVESPictureCodingExtElement : public CSyntaxElement {
 public:
  CVESPictureCodingExtElement(int64_t position, const SPL_VES::VESPictureCodingExt& h);
  CVESPictureCodingExtElement(int64_t position, const CVESPictureCodingExtCopy& h);
  void Describe(CTextBlock& block) const override;
  CVESPictureCodingExtCopy header;
};

// Only the presence of user data is kept, not its bytes.
class CVESHdrUserDataElement : public CSyntaxElement {
 public:
  CVESHdrUserDataElement(int64_t position, const SPL_VES::VESHdrUserData& h);
  void Describe(CTextBlock& block) const override;
  SPL_VES::VESHdrUserData header;
};
