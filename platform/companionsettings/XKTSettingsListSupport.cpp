/*
 * Gives the watch settings list its compatibility tests, unreachable-watch alert, bar styling and
 * follow-up rows. Version and capability checks treat a missing watch as not meeting a
 * requirement. The three alert functions build on one another: one makes the alert, one presents
 * it, one adds leaving the page. The follow-up controller asks its service for the pending items
 * at every build or refresh and remembers their identifiers, so that a refresh can tell whether
 * the list differs from the one last seen.
 */
#include "platform/companionsettings/XKTSettingsListSupport.h"

#include <cstdlib>

#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/launch/KQInstalledApplications.h"
#include "platform/stores/followup/XFFollowUpController.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScrollView.h"

namespace {

// major * 1000 + minor; -1 when the text does not start with a number.
long versionNumber(const std::string& text) {
    char* end = nullptr;
    const long major = std::strtol(text.c_str(), &end, 10);
    // strtol leaves end at the start when it reads no digits, which tells text such as "beta" from
    // a real 0.
    if (end == text.c_str()) return -1;
    long minor = 0;
    if (*end == '.') minor = std::strtol(end + 1, nullptr, 10);
    // Numbers compare where texts would not: "2.10" gives 2010 and "2.9" gives 2009. A third part
    // is dropped, so "2.2.1" gives 2002.
    return major * 1000 + minor;
}

}  // namespace

bool XKTIsDeviceCompatibleWithVersions(const std::string& minimum, const std::string& below,
                                       const VXPairedDeviceRegistry::DeviceRef& device) {
    if (!device) return false;
    const KQValue version = device->valueForProperty(VXDevicePropertySystemVersion);
    const long watch = version.isString() ? versionNumber(version.stringValue()) : -1;
    // An unreadable watch version is -1 and stops at the first test; otherwise an unreadable
    // minimum, also -1, would let it through. The upper bound is exclusive: a watch at 2.2 fails a
    // below of "2.2".
    return watch >= 0 && watch >= versionNumber(minimum) && (below.empty() || watch < versionNumber(below));
}

bool XKTDeviceHasCellularDataCapability(const VXPairedDeviceRegistry::DeviceRef& device) {
    return XKTDeviceHasCapabilityForString(device, XKTCellularDataCapabilityKey);
}

bool XKTSystemAppIsRemoved(const std::string& bundleIdentifier) { return KQInstalledApplications::isRemovedSystemApp(bundleIdentifier); }

KQ_REGISTER_CLASS(XKTFollowUpTopLevelViewModel)
KQ_REGISTER_CLASS(XKTFollowUpPreferencesController)

void XKTRemoveCapabilityIncompatibleSpecifiersFromArray(std::vector<XTSpecifierRef>& specifiers,
                                                        const VXPairedDeviceRegistry::DeviceRef& device) {
    std::erase_if(specifiers, [&device](const XTSpecifierRef& row) {
        const KQValue required = row->propertyForKey(XKTRequiredWatchCapabilitiesKey);
        const KQValue forbidden = row->propertyForKey(XKTForbiddenWatchCapabilitiesKey);
        // Reached with at least one list set. Without a watch, a row that requires something goes,
        // while one that merely forbids something stays.
        if (required.isNil() && forbidden.isNil()) return false;
        return !XKTDeviceHasAllCapabilitiesForStrings(required.arrayValue(), forbidden.arrayValue(), device);
    });
}

std::shared_ptr<UXAlertController> XKTTrovikUnreachableServiceAlertWithDismissalHandler(const std::string& context,
                                                                                      std::function<void()> dismissal) {
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        std::string("Unable to Connect to Watch"), "Could not reach your watch for " + context + ". Make sure it is nearby.",
        UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler("OK", UXAlertActionStyle::Cancel, [dismissal](UXAlertAction&) {
        if (dismissal) dismissal();
    }));
    return alert;
}

std::shared_ptr<UXAlertController> XKTPresentTrovikUnreachableServiceAlertWithDismissalHandler(
    const std::shared_ptr<UXViewController>& presenter, const std::string& context, std::function<void()> dismissal) {
    auto alert = XKTTrovikUnreachableServiceAlertWithDismissalHandler(context, std::move(dismissal));
    if (presenter) presenter->presentViewControllerAnimatedCompletion(alert, true, nullptr);
    return alert;
}

void XKTPresentTrovikUnreachableServiceAlertLeavingPage(const std::shared_ptr<UXViewController>& page, const std::string& context) {
    // A strong pointer in the OK handler would let the alert keep the page alive; if the page is
    // gone by then, OK does nothing further.
    std::weak_ptr<UXViewController> weak = page;
    XKTPresentTrovikUnreachableServiceAlertWithDismissalHandler(page, context, [weak] {
        if (auto self = weak.lock())
            if (auto nav = self->navigationController()) nav->popViewControllerAnimated(true);
    });
}

UXColorRef XKTAccessoryHighlightColor() { return XKTZizaziTintColor(); }

void XKTApplyStyleToNavBar(const std::shared_ptr<UXNavigationBar>& bar) {
    if (!bar) return;
    bar->setBarStyle(1);
    bar->setShadowImage(nullptr);
}

void XKTApplyStyleToNavBarOptions(const std::shared_ptr<UXNavigationBar>& bar, int64_t options) {
    (void)options;
    if (!bar) return;
    XKTApplyStyleToNavBar(bar);
    bar->setTintColor(XKTZizaziTintColor());
}

std::shared_ptr<XKTFollowUpTopLevelViewModel> XKTFollowUpTopLevelViewModel::initWithBundleIdentifierClientIdentifier(
    std::string bundleIdentifier, std::optional<std::string> clientIdentifier) {
    auto model = std::shared_ptr<XKTFollowUpTopLevelViewModel>(new XKTFollowUpTopLevelViewModel());
    model->bundleIdentifier_ = std::move(bundleIdentifier);
    model->clientIdentifier_ = std::move(clientIdentifier);
    return model;
}

std::shared_ptr<XKTFollowUpPreferencesController> XKTFollowUpPreferencesController::initWithViewModel(
    std::shared_ptr<XKTFollowUpTopLevelViewModel> model) {
    auto controller = std::shared_ptr<XKTFollowUpPreferencesController>(new XKTFollowUpPreferencesController());
    // The identifier is read before the next line moves the model away, which leaves the pointer
    // null. The model must not be null on entry.
    controller->service_ = XFFollowUpController::initWithClientIdentifier(model->bundleIdentifier());
    controller->model_ = std::move(model);
    return controller;
}

std::vector<XTSpecifierRef> XKTFollowUpPreferencesController::topLevelSpecifiers() {
    auto items = service_->pendingFollowUpItems();
    // Cleared ahead of the early return, so an empty or refused answer also counts as the list
    // last seen.
    known_.clear();
    if (!items || items->empty()) return {};
    std::vector<XTSpecifierRef> rows{XTSpecifier::groupSpecifierWithName(model_->localizedDeviceRowTitle())};
    for (const auto& item : *items) {
        known_.push_back(item->uniqueIdentifier());
        auto row = XTSpecifier::init();
        row->setName(item->title());
        row->setIdentifier(item->uniqueIdentifier());
        row->setCellType(XTCellType::Link);
        // A URL on a later action is not looked at; without one on the first, the row carries no
        // XTValueKey.
        if (!item->actions().empty() && item->actions().front()->url()) row->setPropertyForKey(*item->actions().front()->url(), XTValueKey);
        rows.push_back(row);
    }
    return rows;
}

void XKTFollowUpPreferencesController::refreshItems() {
    auto items = service_->pendingFollowUpItems();
    std::vector<std::string> now;
    // A refused answer reads as an empty list here, so it counts as a change if items were known
    // before.
    for (const auto& item : items.value_or(std::vector<XFFollowUpController::ItemRef>{})) now.push_back(item->uniqueIdentifier());
    // The order counts too: the same identifiers in another order are a change.
    if (now == known_) return;
    // Stored before the handler runs, so a refresh made from inside it, with the items unchanged,
    // does not call it again.
    known_ = now;
    if (onChange_) onChange_();
}
