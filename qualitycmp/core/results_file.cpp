/*
 * Builds the text of a results file and writes it to disk. ResultsHeader and ResultsRow only
 * compose strings, with the same eight columns a metric in the same order, so titles and values
 * line up. CreateResultsFile and AppendResultsFile open, write and close the file within one call,
 * so no descriptor stays open between rows.
 */
#include "qualitycmp/core/results_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/text/fixed_number.h"

std::string FormatMetricValue(float value) { return FixedNumber(static_cast<double>(value), 4, 5); }

namespace {

constexpr const char* kColumns[] = {"_curY", "_curU", "_curV", "_curYUV", "_Y", "_U", "_V", "_YUV"};

// write may take only part of the text, so the loop goes on from what is done; a call interrupted
// by a signal is repeated.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool WriteFile(const std::string& path, const std::string& text, int flags) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, text);
  // close runs before the write result is looked at, so a failed write does not leak the
  // descriptor; an error reported on closing counts as a failure too.
  return close(fd) == 0 && written;
}

}  // namespace

std::string ResultsHeader(const std::string& sourcePath, const std::string& originalPath, int width, int height,
                          const std::vector<std::string>& metricNames, const std::string& separator) {
  std::string header = "Source file: " + sourcePath + "\n";
  header += "Original file: " + originalPath + "\n";
  header += "resolution: " + std::to_string(width) + "x" + std::to_string(height) + "\n";
  header += "Metrics: ";
  for (const auto& name : metricNames) header += name + "      |     ";
  header += "\n";
  header += "fr_num1" + separator + "fr_num2" + separator;
  for (size_t m = 0; m < metricNames.size(); ++m) {
    for (size_t c = 0; c < 8; ++c) header += metricNames[m] + kColumns[c] + (c < 7 ? separator : "");
    if (m + 1 < metricNames.size()) header += separator;
  }
  // The last metric's titles end the line; without a metric nothing does.
  return metricNames.empty() ? header : header + "\n";
}

std::string ResultsRow(int64_t number1, int64_t number2, const std::vector<std::optional<MetricValues>>& values,
                       const std::string& separator) {
  std::string row = std::to_string(number1) + separator + std::to_string(number2) + separator;
  for (size_t m = 0; m < values.size(); ++m) {
    for (size_t c = 0; c < 8; ++c) {
      // Missing values leave the field empty but keep its separator: with ";" an absent metric
      // gives seven separators, and later metrics stay under their titles.
      if (values[m] && c < values[m]->size()) row += FormatMetricValue((*values[m])[c]);
      if (c < 7) row += separator;
    }
    if (m + 1 < values.size()) row += separator;
  }
  return values.empty() ? row : row + "\n";
}

bool CreateResultsFile(const std::string& path, const std::string& text) {
  return !path.empty() && WriteFile(path, text, O_TRUNC);
}

bool AppendResultsFile(const std::string& path, const std::string& text) {
  // Appending to a file that is gone would start a file without its header.
  return !path.empty() && access(path.c_str(), F_OK) == 0 && WriteFile(path, text, O_APPEND);
}
