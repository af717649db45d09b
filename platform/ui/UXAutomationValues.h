#pragma once

// Values the automation hands to the action it performs (what it types into
// a screen's text fields, by name): readable inside the action only.

#include <string>

#include "platform/core/KQValue.h"

// Performs the named action of the view path with `values`; NO as performActionFromViewPath.
bool UXAutomationPerformActionWithValues(const std::string& action, const KQDictionary& values,
                                         const std::string& viewPath);
// Inside an action: the values it was performed with (empty otherwise).
KQDictionary UXAutomationActionValues();
