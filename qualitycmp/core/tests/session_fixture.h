#pragma once
// Running the comparison session headless in tests: a private registry, the
// built plug-ins, a prompter that records what it is told, and helpers that
// read the results file back.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qualitycmp/core/metric_plugins.h"
#include "qualitycmp/core/sablemere_session.h"
#include "tests/support/temp_dir.h"

namespace session_test {

class RecordingPrompter final : public SessionPrompter {
 public:
  void Message(const std::string& text) override {
    std::lock_guard<std::mutex> hold(mutex_);
    messages_.push_back(text);
  }
  bool AskYesNo(const std::string& text) override {
    Message(text);
    return false;
  }
  bool AskRawParameters(RawParameters* parameters) override {
    proposedFormats.push_back(parameters->mediaType);
    const std::string proposed = parameters->mediaType;
    *parameters = raw;
    if (keepProposedFormat) parameters->mediaType = proposed;
    return accept;
  }
  void ShowSettingsDialog() override {
    ++settingsDialogs;
    if (settingsDialog) settingsDialog();
  }
  std::vector<std::string> Messages() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return messages_;
  }

  RawParameters raw;
  bool accept = true;
  bool keepProposedFormat = false;     // the format proposed is accepted as it is
  std::vector<std::string> proposedFormats;  // by each raw parameters question
  std::function<void()> settingsDialog;  // what the user does in the settings dialog
  std::atomic<int> settingsDialogs{0};

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> messages_;
};

// The stored settings a quiet open takes.
void StoreRawSettings(int width, int height, const std::string& mediaType, const std::string& metrics);

// Opens both raw files quietly, starts the results file, runs to the end.
// False when the end did not come within the time.
bool CompareToEnd(SablemereSession& session, const std::string& first, const std::string& second,
                  const std::string& csv);

// Waits until no picture is on its way and nothing queued is left.
void WaitIdle(SablemereSession& session);

// A transport command by letter: f, s, b the steps of the first, the
// second and both sources; k step back; B Backward; a, S an unbound seek
// from slider 1, 2; A the bound seek.
void IssueCommand(SablemereSession& session, char what, int slider1, int slider2);

std::string ReadText(const std::string& path);
// The frames of an FFmpeg psnr stats file in testdata ("n:1 mse_avg:… psnr_y:…"),
// each as its named values.
std::vector<std::map<std::string, double>> PsnrLog(const std::string& name);
// The data rows of a results file split at the separator (lines after the
// five header lines that do not start with "Warning: ").
std::vector<std::vector<std::string>> ResultRows(const std::string& path, char separator = ',');
std::vector<std::string> WarningLines(const std::string& path);

// Writes `frames` YV12 pictures of w × h; byte 0 of picture k is first + k,
// every other byte `fill`.
void WriteRawFile(const std::string& path, int w, int h, int frames, int first, int fill, int extraBytes = 0);

}  // namespace session_test
