/*
 * Lends a copy of the values to an action for the length of its run, through a thread-local
 * pointer.
 */
#include "platform/ui/UXAutomationValues.h"

#include "platform/ui/UXAutomationManager.h"

namespace {
thread_local KQDictionary* current = nullptr;
}

bool UXAutomationPerformActionWithValues(const std::string& action, const KQDictionary& values,
                                         const std::string& viewPath) {
    KQDictionary copy = values;
    KQDictionary* outer = current;
    current = &copy;
    const bool done = UXAutomationManager::sharedManager()->performActionFromViewPath(action, viewPath);
    // Back to the outer action's values, so performing actions may nest.
    current = outer;
    return done;
}

KQDictionary UXAutomationActionValues() { return current ? *current : KQDictionary{}; }
