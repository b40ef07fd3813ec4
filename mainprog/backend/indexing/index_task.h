#pragma once
// CIndexTask: a job that builds an index file for a media file, as the
// index-creating dialog drives it: Open, SetIndexFile, Start, then
// GetProgress on a timer until it reports completion or a failure. Deleting
// the job abandons it.

#include <cstdint>
#include <string>

#include "platform/com/hresult.h"

// What the dialog shows while a job runs.
struct IndexProgress {
  int32_t streamsDetected = 0;
  int32_t accessUnits = 0;
  int32_t percent = 0;  // 0..100
};

class CIndexTask {
 public:
  explicit CIndexTask(intptr_t owner = 0) : owner_(owner) {}
  virtual ~CIndexTask() = default;
  CIndexTask(const CIndexTask&) = delete;
  CIndexTask& operator=(const CIndexTask&) = delete;

  // S_OK; 1 (S_FALSE) when the file cannot be indexed; else a failure.
  virtual HRESULT Open(const std::string& mediaFile) = 0;
  virtual HRESULT SetIndexFile(const std::string& indexFile) = 0;
  virtual HRESULT Start() = 0;
  virtual int32_t Cancel() = 0;
  // 1 when the job is complete, 0 while it runs, a failed HRESULT when it
  // ended without completing. Fills progress when it is given.
  virtual HRESULT GetProgress(IndexProgress* progress) = 0;

  const std::string& MediaFile() const { return mediaFile_; }
  const std::string& StreamType() const { return streamType_; }
  const std::string& IndexFile() const { return indexFile_; }
  intptr_t Owner() const { return owner_; }

 protected:
  std::string mediaFile_;
  std::string streamType_;
  std::string indexFile_;

 private:
  intptr_t owner_;
};
