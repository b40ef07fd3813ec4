#pragma once
// The elements of MPEG-1/2 video: each keeps a copy of its header (public,
// for the shell's dialogs) and describes it as coloured text. Groups of
// pictures and pictures also keep their number in the stream. The sequence
// extension, group of pictures, picture header and picture coding extension
// add their detail lines only while the element is open.

#include <cstdint>

#include "analyser/model/syntax_element.h"
#include "analyser/model/text_block.h"
#include "spl/ves/ves_gop.h"
#include "spl/ves/ves_hdr_seq_display_ext.h"
#include "spl/ves/ves_hdr_user_data.h"
#include "spl/ves/ves_picture_coding_ext.h"
#include "spl/ves/ves_picture_hdr.h"
#include "spl/ves/ves_seq_ext.h"
#include "spl/ves/ves_seq_hdr.h"

class CVESSeqHdrElement : public CSyntaxElement {
 public:
  CVESSeqHdrElement(int64_t position, const SPL_VES::VESSeqHdr& h);
  void Describe(CTextBlock& block) const override;
  SPL_VES::VESSeqHdr header;
};

class CVESSeqExtElement : public CSyntaxElement {
 public:
  CVESSeqExtElement(int64_t position, const SPL_VES::VESSeqExt& h);
  void Describe(CTextBlock& block) const override;
  SPL_VES::VESSeqExt header;
};

class CVESGopElement : public CSyntaxElement {
 public:
  CVESGopElement(int64_t position, const SPL_VES::VESGop& h, int64_t gopNumber);
  void Describe(CTextBlock& block) const override;
  SPL_VES::VESGop header;
  int64_t number;  // 0 for the stream's first group of pictures
};

class CVESHdrSeqDisplayExtElement : public CSyntaxElement {
 public:
  CVESHdrSeqDisplayExtElement(int64_t position, const SPL_VES::VESHdrSeqDisplayExt& h);
  void Describe(CTextBlock& block) const override;
  SPL_VES::VESHdrSeqDisplayExt header;
};

class CVESPictureHdrElement : public CSyntaxElement {
 public:
  CVESPictureHdrElement(int64_t position, const SPL_VES::VESPictureHdr& h, int64_t pictureNumber);
  void Describe(CTextBlock& block) const override;
  SPL_VES::VESPictureHdr header;
  int64_t number;  // 0 for the stream's first picture, in coding order
};

class CVESPictureCodingExtElement : public CSyntaxElement {
 public:
  CVESPictureCodingExtElement(int64_t position, const SPL_VES::VESPictureCodingExt& h);
  void Describe(CTextBlock& block) const override;
  SPL_VES::VESPictureCodingExt header;
};

// Only the presence of user data is kept, not its bytes.
class CVESHdrUserDataElement : public CSyntaxElement {
 public:
  CVESHdrUserDataElement(int64_t position, const SPL_VES::VESHdrUserData& h);
  void Describe(CTextBlock& block) const override;
  SPL_VES::VESHdrUserData header;
};
