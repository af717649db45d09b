/*
 * Declares a reader that turns a rate into a plain double.
 */
#pragma once

// Heart-rate quantities.

#include "platform/stores/health/XJQuantity.h"

double qy_beatsPerMinute(const XJQuantity& quantity);
