#pragma once

// A one-line description of a registry device record, for the app's logs.

#include <string>

#include "platform/kits/registry/VXDevice.h"

std::string _zizaziConciseDebugDescription(const VXDevice& device);
