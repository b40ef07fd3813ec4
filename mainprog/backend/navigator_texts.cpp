// The navigator's texts and statistics file, built from its list and figures.
#include "mainprog/backend/navigator.h"
#include "mainprog/backend/statistics_texts.h"
#include "mainprog/backend/text_file.h"

// Tests source_ rather than IsOpen, so it depends on the frame source being held, not on the open
// flag.
HRESULT CMNavigator::SaveStatistics(const std::string& path) {
  if (!source_) return E_POINTER;
  const auto settings = Settings();
  const bool semicolons = settings->m_eStatDelimeter != 0;
  const uint32_t flags = settings->m_dwStatFlags;
  const bool written = WriteTextFileReplacing(path, [&](const TextPieceWriter& write) {
    // Held until the last row has been handed to the writer, so anything else that needs
    // statsMutex_ waits for the whole list.
    std::lock_guard<std::mutex> lock(statsMutex_);
    return WriteStatisticsCsv(mediaFile_, list_.records, semicolons, flags, write);
  });
  if (!written) {
    if (notifier_) notifier_->Message("Can't create the file.", "Error", MessageIcon::kError);
    return E_FAIL;
  }
  return S_OK;
}

// Works from a copy of the current record, so the text is built without holding the mutex. A
// missing current picture gives the same E_POINTER as a closed stream.
HRESULT CMNavigator::GetPictureStatisticsText(std::string* text) const {
  if (!text || !IsOpen()) return E_POINTER;
  const std::optional<FrameRecord> current = GetCurrentFrame();
  if (!current) return E_POINTER;
  *text = PictureStatisticsText(current->stats);
  return S_OK;
}

// The player supplies only the description; the rest comes from the navigator's list and settings.
// *text is unchanged on failure.
HRESULT CMNavigator::GetFileInfoText(std::string* text) const {
  if (!text || !IsOpen() || !player_) return E_POINTER;
  FileInfo info;
  if (FAILED(player_->GetFileInfoText(&info.description))) return E_FAIL;
  info.kind = kind_;
  info.figures = list_.figures;
  info.frameCount = GetFrameCount();
  info.mediaFileSize = mediaFileSize_;
  info.estimatedFrameRate = EstimateFrameRate();
  info.internalMode = Settings()->m_bInternalMode != 0;
  info.mediaPath = mediaFile_;
  *text = FileInfoText(info);
  return S_OK;
}
