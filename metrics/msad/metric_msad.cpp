// The MSAD plug-in: the absolute difference |b − a|.

#include "metrics/common/difference_metric.h"

namespace {

class CMetricMsad : public DifferenceMetric<DifferenceTerm::kAbsolute> {};

}  // namespace

VELORAN_METRIC_PLUGIN_EXPORTS(CMetricMsad)
