// The delta plug-in: the signed difference b − a.

#include "metrics/common/difference_metric.h"

namespace {

class CMetricDelta : public DifferenceMetric<DifferenceTerm::kSigned> {};

}  // namespace

VELORAN_METRIC_PLUGIN_EXPORTS(CMetricDelta)
