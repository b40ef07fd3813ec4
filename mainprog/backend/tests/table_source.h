#pragma once
// A frame-index source over a table of pictures, for the navigator's tests
// and benchmark: what an index file, the MP4 demultiplexer or an AVI file
// would answer.

#include <cstdint>
#include <string>
#include <vector>

#include "mainprog/backend/frame_index_source.h"

struct TablePicture {
  int64_t offset = 0;
  int32_t type = 0;
  int32_t number = 0;
  int64_t size = 0;
  int64_t time = 0;
};

class TableSource : public CFrameIndexSource {
 public:
  explicit TableSource(std::vector<TablePicture> pictures) : pictures_(std::move(pictures)) {}
  HRESULT Open(const std::string& fileName, int64_t mediaFileSize) override {
    SetOpened(static_cast<int32_t>(pictures_.size()), fileName, mediaFileSize);
    return S_OK;
  }
  HRESULT OpenIndexFile(const std::string&, std::string*) override { return E_NOTIMPL; }

  // As an MP4 cut whose edits leave out the intra picture it starts from.
  bool decodesFromBefore = false;

 protected:
  int64_t ReadOffset(int32_t i) override { return At(i).offset; }
  int32_t ReadFrameType(int32_t i) override { return At(i).type; }
  int32_t ReadNumber(int32_t i) override { return At(i).number; }
  int64_t ReadSize(int32_t i) override { return At(i).size; }
  int64_t ReadTime(int32_t i) override { return At(i).time; }
  bool ReadDecodesFromBeforeTheList() override { return decodesFromBefore; }

 private:
  const TablePicture& At(int32_t i) const { return pictures_[static_cast<size_t>(i)]; }
  std::vector<TablePicture> pictures_;
};

// Pictures of the given types ("IPBBPBB..."), numbered in stream order,
// 1000 bytes each plus their position, offsets running on, `frameTime`
// apart.
inline std::vector<TablePicture> PicturesOfTypes(const std::string& types, int64_t frameTime = 400'000) {
  std::vector<TablePicture> pictures;
  int64_t offset = 0;
  for (size_t i = 0; i < types.size(); ++i) {
    TablePicture p;
    p.type = types[i] == 'I' ? 0 : types[i] == 'P' ? 1 : 2;
    p.number = static_cast<int32_t>(i);
    p.size = 1000 + static_cast<int64_t>(i);
    p.offset = offset;
    p.time = static_cast<int64_t>(i) * frameTime;
    offset += p.size;
    pictures.push_back(p);
  }
  return pictures;
}
