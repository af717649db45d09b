/*
 * Tracks one delay for each view controller and settles it by whichever comes first, the
 * controller's own end call or a timer on the main queue. Beginning marks the record as running
 * and raises its generation. The timer acts only where the record is still running under the
 * generation it was started with, so a delay gets one outcome.
 */
#include "platform/ui/UXPresentationDelay.h"

#include <map>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXViewController.h"

namespace {

struct Delay {
    std::weak_ptr<UXViewController> controller;
    // Begin, end and begin again gives 1, then 2: the first timer carries 1, finds 2 and leaves
    // the second delay alone.
    uint64_t generation = 0;
    bool running = false;
    int outcome = 0;
};

std::map<const UXViewController*, Delay>& delays() {
    static auto* made = [] {
        auto* d = new std::map<const UXViewController*, Delay>();
        kq::detail::addTestResetHook([d] { d->clear(); });
        return d;
    }();
    return *made;
}

// An address can be reused, so a record whose weak pointer does not match the controller is
// started afresh.
Delay& delayOf(const std::shared_ptr<UXViewController>& controller) {
    auto& all = delays();
    auto it = all.find(controller.get());
    if (it == all.end() || it->second.controller.lock() != controller) {
        all[controller.get()] = Delay{controller, 0, false, 0};
        it = all.find(controller.get());
    }
    return it->second;
}

}  // namespace

void UXBeginDelayingPresentation(const std::shared_ptr<UXViewController>& controller, double timeout,
                                 std::function<bool()> cancellationHandler) {
    if (!controller) return;
    Delay& delay = delayOf(controller);
    delay.running = true;
    delay.outcome = 0;
    const uint64_t generation = ++delay.generation;
    // Weak, so a waiting timer does not prolong the controller's life; once it is gone the handler
    // is not asked.
    std::weak_ptr<UXViewController> weak = controller;
    KQQueue::main()->after(timeout, [weak, generation, timeout, handler = std::move(cancellationHandler)] {
        auto strong = weak.lock();
        if (!strong) return;
        Delay& current = delayOf(strong);
        if (!current.running || current.generation != generation) return;
        // Settled before the handler runs: an end call made inside it changes nothing, and it may
        // begin a new delay.
        current.running = false;
        current.outcome = 2;
        const bool cancel = handler ? handler() : false;
        KQLogDefault(KQLogCreate("com.orvane.toolkit", "presentation"),
                     "Presentation delay of %{public}@ ended at its %{public}@ s limit (cancelled: %{public}@)", strong->className(),
                     std::to_string(timeout).substr(0, 3), cancel ? std::string("YES") : std::string("NO"));
    });
}

void UXEndDelayingPresentation(const std::shared_ptr<UXViewController>& controller) {
    if (!controller) return;
    Delay& delay = delayOf(controller);
    // A late or repeated end keeps the earlier outcome, so 2 does not turn into 1.
    if (!delay.running) return;
    delay.running = false;
    delay.outcome = 1;
}

bool UXIsDelayingPresentation(const std::shared_ptr<UXViewController>& controller) {
    return controller && delayOf(controller).running;
}

int UXPresentationDelayOutcome(const std::shared_ptr<UXViewController>& controller) {
    return controller ? delayOf(controller).outcome : 0;
}
