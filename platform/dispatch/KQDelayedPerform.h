#pragma once

// Delayed performs of a selector on an object, on the main queue (so on the
// virtual clock under the deterministic scheduler), with cancellation of the
// pending ones by (receiver, selector, argument). The receiver is held
// weakly: a request whose receiver is gone does nothing.

#include <memory>

#include "platform/core/KQObject.h"
#include "platform/core/KQSelector.h"
#include "platform/core/KQValue.h"

namespace KQDelayedPerform {

void performSelectorWithObjectAfterDelay(const std::shared_ptr<KQObject>& receiver, const KQSelector& selector,
                                         const KQValue& argument, double delay);
// Cancels every pending request with this receiver, selector and an equal argument.
void cancelPreviousPerformRequestsWithTargetSelectorObject(const KQObject* receiver, const KQSelector& selector,
                                                           const KQValue& argument);
// Cancels every pending request with this receiver, whatever its selector.
void cancelPreviousPerformRequestsWithTarget(const KQObject* receiver);
// Requests not yet performed or cancelled.
size_t pendingRequestCount();

}  // namespace KQDelayedPerform
