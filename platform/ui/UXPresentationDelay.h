#pragma once

// Holding back a view controller's presentation until its content is ready,
// at most `timeout` seconds: the delay ends early when the controller ends
// it, or at the limit, when the cancellation handler is asked whether to
// cancel the presentation (NO lets it go ahead). Main queue only.

#include <functional>
#include <memory>

class UXViewController;

void UXBeginDelayingPresentation(const std::shared_ptr<UXViewController>& controller, double timeout,
                                 std::function<bool()> cancellationHandler);
void UXEndDelayingPresentation(const std::shared_ptr<UXViewController>& controller);
bool UXIsDelayingPresentation(const std::shared_ptr<UXViewController>& controller);
// How the last delay of the controller ended: 0 still running or none, 1 ended by the controller, 2 at the limit.
int UXPresentationDelayOutcome(const std::shared_ptr<UXViewController>& controller);
