#pragma once

// The decoder lives in the registry kit, where the companion app reads the payload too.
#include "platform/kits/registry/VXAdvertisingPayload.h"
