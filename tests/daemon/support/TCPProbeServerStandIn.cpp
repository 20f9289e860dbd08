// The daemon's test programs reach the server core, whose TCP script probe
// server comes with the probe subsystem: the empty definitions stand in.
#include "../../fuzz/TCPProbeServerStandIn.h"
