#pragma once

// The values the internal UI automation hands the screens it drives (a
// password to type, say), by name. Set by the automation (or a test) before
// it performs an action; main thread only.

#include "platform/core/KQValue.h"

KQDictionary UXAutomationParameters();
void UXAutomationSetParameters(KQDictionary parameters);
