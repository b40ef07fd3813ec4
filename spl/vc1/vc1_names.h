#pragma once
// Names of VC-1 header values, for descriptions. Every lookup answers for
// any value: values outside a table get "Unknown".

#include <cstdint>

namespace SPL_VC1 {

// profile: "Simple", "Main", "Advanced".
const char* ProfileName(uint8_t profile);
// fcm as stored: "Progressive", "Frame-interlace", "Field-interlace".
const char* FrameCodingModeName(uint8_t fcm);
// ptype as stored: "P", "B", "I", "BI", "Skipped".
const char* PictureTypeCodeName(uint8_t ptype);
// fptype: "I / I", "I / P", "P / I", "P / P", "B / B", "B / BI", "BI / B", "BI / BI".
const char* FieldPairTypeName(uint8_t fptype);
// The code that was read, as stored: mvmode "1", "01", "001", "0000", "0001";
// mvmode2 (and a B field's mvmode) "1", "01", "001", "000"; intcompfield
// "1", "00", "01". "?" for any other value.
const char* MvModeCode(uint8_t mvmode);
const char* MvMode2Code(uint8_t mvmode2);
const char* IntCompFieldCode(uint8_t intcompfield);

}  // namespace SPL_VC1
