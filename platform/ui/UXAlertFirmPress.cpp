/*
 * Keeps two tables: which alert a firm press on a view brings up, and which view and rectangle an
 * alert's presentation comes from. Both are keyed by object address and hold weak references, so
 * they keep no alert, delegate or view alive. A press finds the view's entry, asks the delegate
 * for permission and a presenter, tells it the alert is coming, and presents.
 */
#include "platform/ui/UXAlertFirmPress.h"

#include <map>

namespace {

struct Registration {
    std::weak_ptr<UXAlertController> alert;
    std::weak_ptr<UXAlertFirmPressDelegate> delegate;
};

std::map<const UXView*, Registration>& registrations() {
    static std::map<const UXView*, Registration> map;
    return map;
}

std::map<const UXAlertController*, UXAlertPresentationSource>& sources() {
    static std::map<const UXAlertController*, UXAlertPresentationSource> map;
    return map;
}

}  // namespace

void UXAlertControllerSetViewForSystemProvidedPresentation(const std::shared_ptr<UXAlertController>& alert,
                                                           const std::shared_ptr<UXView>& view,
                                                           const std::shared_ptr<UXAlertFirmPressDelegate>& delegate) {
    if (!view) return;
    // A null alert withdraws the view's registration.
    if (!alert) {
        registrations().erase(view.get());
        return;
    }
    registrations()[view.get()] = {alert, delegate};
}

void UXAlertControllerSetPresentationSource(const UXAlertController& alert, const std::shared_ptr<UXView>& view, GRRect rect) {
    sources()[&alert] = {view, rect};
}

std::optional<UXAlertPresentationSource> UXAlertControllerPresentationSource(const UXAlertController& alert) {
    auto it = sources().find(&alert);
    if (it == sources().end()) return std::nullopt;
    return it->second;
}

bool UXFirmPressTesting::firmPress(const UXView& view, GRPoint location) {
    auto it = registrations().find(&view);
    if (it == registrations().end()) return false;
    auto alert = it->second.alert.lock();
    auto delegate = it->second.delegate.lock();
    // An alert that already has a presenting controller is refused before the delegate is asked
    // anything.
    if (!alert || !delegate || alert->presentingViewController()) return false;
    if (!delegate->_shouldPerformSystemProvidedPresentationOfAlertControllerAtLocation(*alert, location)) return false;
    auto presenter = delegate->_presentingViewControllerForSystemProvidedPresentationOfAlertController(*alert);
    if (!presenter) return false;
    // Told only once a presenter is known, so every such call is followed by the presentation.
    delegate->_willBeginSystemProvidedPresentationOfAlertController(*alert);
    presenter->presentViewControllerAnimatedCompletion(alert, true, {});
    return true;
}
