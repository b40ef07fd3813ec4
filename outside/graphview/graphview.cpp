// GraphView: the component shared object of both filter-graph viewers.

#include "outside/graphview/graph_viewers.h"

VELORAN_COM_SERVER_EXPORTS(outside::GraphViewClasses())
