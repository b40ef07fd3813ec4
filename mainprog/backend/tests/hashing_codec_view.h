#pragma once
// A fake codec view whose statistics say which picture it saw: each
// statistics call hashes the graph manager's last picture as framemd5 does
// and puts the hash's serial (from 1) into the record's macroblock count.

#include <mutex>
#include <string>
#include <vector>

#include "mainprog/backend/graph/graph_manager.h"
#include "mainprog/backend/tests/fake_codec_view.h"
#include "outside/common/tests/decoder_test_support.h"

namespace pelisk_test {

class PictureHashes {
 public:
  int32_t Add(const CQuorvelVideoSample& picture) {
    std::string hash;
    {
      std::lock_guard lock(picture.Lock());
      std::vector<uint8_t> bytes(picture.Bits(), picture.Bits() + picture.ByteSize());
      if (picture.Format() == PictureFormat::kYv12)
        bytes = outside_test::Yv12AsI420(bytes, picture.Width(), picture.Height());
      hash = outside_test::Md5Hex(bytes.data(), bytes.size());
    }
    std::lock_guard lock(mutex_);
    hashes_.push_back(hash);
    return static_cast<int32_t>(hashes_.size());
  }
  // The hash of serial `serial`; empty for none.
  std::string Of(int32_t serial) const {
    std::lock_guard lock(mutex_);
    return serial >= 1 && serial <= static_cast<int32_t>(hashes_.size()) ? hashes_[size_t(serial - 1)] : "";
  }
  std::vector<std::string> All() const {
    std::lock_guard lock(mutex_);
    return hashes_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> hashes_;
};

class HashingCodecView : public FakeCodecView {
 public:
  HashingCodecView(const CGraphManager* const* manager, PictureHashes* hashes)
      : FakeCodecView(16, 16), manager_(manager), hashes_(hashes) {}
  HRESULT GetStatistics(FrameStatistics* statistics) override {
    if (!*manager_) return E_POINTER;
    statistics->mbCount = hashes_->Add((*manager_)->LastPicture());
    return S_OK;
  }

 private:
  const CGraphManager* const* manager_;
  PictureHashes* hashes_;
};

class HashingViewFactory : public CodecViewFactory {
 public:
  explicit HashingViewFactory(PictureHashes* hashes) : hashes_(hashes) {}
  std::unique_ptr<CodecView> Create(int) override { return std::make_unique<HashingCodecView>(&manager, hashes_); }
  const CGraphManager* manager = nullptr;

 protected:
  PictureHashes* Hashes() const { return hashes_; }

 private:
  PictureHashes* hashes_;
};

}  // namespace pelisk_test
