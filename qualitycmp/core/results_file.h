#pragma once
// The results file: a header naming both sources, the size and the metrics,
// then one row per computed pair with the current and average values of
// every selected metric. UTF-8, LF line ends, "%5.4f" with a decimal point
// whatever the locale.

#include <optional>
#include <string>
#include <vector>

// The eight values of one metric for one pair, in column order: curY, curU,
// curV, cur, avgY, avgU, avgV, avg.
using MetricValues = std::vector<float>;

// "%5.4f" with a point in any locale.
std::string FormatMetricValue(float value);

std::string ResultsHeader(const std::string& sourcePath, const std::string& originalPath, int width, int height,
                          const std::vector<std::string>& metricNames, const std::string& separator);
// A metric without values (its plug-in did not load) gets empty fields.
// Header and rows end their last line after the last metric's values: with
// no metric at all they end without a line end.
std::string ResultsRow(int64_t number1, int64_t number2, const std::vector<std::optional<MetricValues>>& values,
                       const std::string& separator);

// Create (replacing) or append; false when the file cannot be written.
bool CreateResultsFile(const std::string& path, const std::string& text);
bool AppendResultsFile(const std::string& path, const std::string& text);
