#pragma once
// A file whose movie box holds its first samples and whose movie fragments
// hold the rest (`-movflags +frag_keyframe` writes such files): the
// demultiplexer plays what the movie box holds and leaves the fragments
// unread. The programs ask it how many it left and tell the user.

#include <cstdint>
#include <string>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/unknown.h"

namespace mp4demux {

struct IMP4UnreadFragments : IUnknown {
  static constexpr IID iid = MakeGuid("{DEBCD2F6-0EAD-4A05-A820-64FC7FA45B91}");
  // The movie fragments of the connected file, none of whose samples are
  // delivered; 0 for a file without any or before a file is connected.
  virtual HRESULT GetUnreadFragments(uint32_t* count) = 0;

 protected:
  ~IMP4UnreadFragments() = default;
};

// What the programs tell the user of a file with `count` fragments left
// unread.
inline std::string UnreadFragmentsText(uint32_t count) {
  return "The file is fragmented: only the pictures in its movie box are shown. " + std::to_string(count) +
         (count == 1 ? " movie fragment was" : " movie fragments were") + " left unread.";
}

}  // namespace mp4demux
