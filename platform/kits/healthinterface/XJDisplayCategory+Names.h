#pragma once

// The names of a display category that keys are built from, and whether the
// data tab lists it at the top level.

#include <string>

#include "platform/kits/healthinterface/XJDisplayType.h"

// The row's "categoryName", else the display name in upper snake case ("Body
// Measurements" → "BODY_MEASUREMENTS"); the same in every language.
std::string xj_categoryName(const XJDisplayCategory& category);
// Listed in the registry's top-level categories.
bool xj_isTopLevelCategory(const XJDisplayCategory& category);
