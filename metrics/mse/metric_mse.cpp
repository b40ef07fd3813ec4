// The MSE plug-in: the squared difference (b − a)².

#include "metrics/common/difference_metric.h"

namespace {

class CMetricMse : public DifferenceMetric<DifferenceTerm::kSquared> {};

}  // namespace

VELORAN_METRIC_PLUGIN_EXPORTS(CMetricMse)
