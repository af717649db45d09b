// The plug-in's only exported symbol, which the proximity event host calls after loading it.

#include "companion-side/NearPairEventAgent/ZMEAEventAgentHelper.h"

extern "C" __attribute__((visibility("default"))) void init_proximity_module() { ZMEAInitProximityModule(); }
