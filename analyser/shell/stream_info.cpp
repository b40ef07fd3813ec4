#include "analyser/shell/stream_info.h"

#include "analyser/model/text_format.h"

std::string StreamInfoText(int64_t fileSize, const std::string& streamType, const std::string& overhead,
                           int64_t elementCount) {
  return "FileSize:    \t" + FormatGroupedNumber(fileSize) + "\n" +  //
         "StreamType:\t" + streamType + "\n" +                        //
         "OverHead:\t" + overhead + "\n" +                            //
         "CountPackets:\t" + FormatGroupedNumber(elementCount);
}
