/*
 * Holds one process-wide parameter dictionary: setting replaces it whole, and reading returns a
 * copy.
 */
#include "platform/ui/UXAutomationParameters.h"

namespace {
KQDictionary& stored() {
    static KQDictionary made;
    return made;
}
}  // namespace

KQDictionary UXAutomationParameters() { return stored(); }

void UXAutomationSetParameters(KQDictionary parameters) { stored() = std::move(parameters); }
