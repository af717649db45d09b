/*
 * Builds two settings pages for watch apps that can no longer run: a list with one link row per
 * app, and a detail page with a single button that removes the app. The list turns the settings
 * list's dictionary of apps into rows and puts each app's bundle identifier on its row. The detail
 * page reads that identifier back from its own specifier, looks up the app's current record and
 * decides from its status whether the button can be used. Pressing the button starts an
 * asynchronous removal, and its completion returns to the parent page on the main queue. Both
 * pages build their rows once and keep them until a reload.
 */
#include "companion/update-and-apps/ZEBUnavailableApps.h"

#include "companion/settings/ZEBSettingsListController.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/appconduit/KQAppConduit.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(ZEBUnavailableAppsViewController)
KQ_REGISTER_CLASS(ZEBUnavailableAppDetailViewController)
KQ_REGISTER_METHOD(ZEBUnavailableAppDetailViewController, "removeRow:", [](ZEBUnavailableAppDetailViewController& self, const KQArray& args) {
    // The button refers to this method by the string "removeRow:", so the registered name and the
    // one given to setButtonAction must stay equal. A call without arguments passes null, which
    // removeRow accepts because it never looks at the row.
    self.removeRow(args.count() ? args.get(0).template objectAs<XTSpecifier>() : nullptr);
})

namespace {

std::string localizable(const std::string& key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable"); }

}  // namespace

std::shared_ptr<ZEBUnavailableAppsViewController> ZEBUnavailableAppsViewController::init() {
    auto page = std::shared_ptr<ZEBUnavailableAppsViewController>(new ZEBUnavailableAppsViewController());
    // The observer block holds the page weakly. A strong capture would let the notification centre
    // keep the page alive, and the destructor that removes the observer would never run. This is
    // also why the registration happens here and not in the constructor, where no shared_ptr
    // exists yet.
    std::weak_ptr<ZEBUnavailableAppsViewController> weak = page;
    page->observer_ = KQNotificationCenter::defaultCenter().addObserverForName(
        ZEBUnavailableAppsChangedNotification, nullptr, nullptr, [weak](const KQNotification& n) {
            if (auto self = weak.lock()) self->reloadForAppChange(n);
        });
    return page;
}

ZEBUnavailableAppsViewController::~ZEBUnavailableAppsViewController() {
    if (observer_) KQNotificationCenter::defaultCenter().removeObserver(*observer_);
}

void ZEBUnavailableAppsViewController::reloadForAppChange(const KQNotification&) { reloadSpecifiers(); }

std::vector<XTSpecifierRef> ZEBUnavailableAppsViewController::specifiers() {
    auto rows = XTListController::specifiers();
    // The group is added even when there are no apps, so an empty result here means the rows have
    // not been built yet.
    if (!rows.empty()) return rows;
    auto group = XTSpecifier::groupSpecifierWithID("UNAVAILABLE_APP_ID");
    group->setPropertyForKey(localizable("UNAVAILABLE_APPS_FOOTER"), XTFooterTextGroupKey);
    rows.push_back(group);
    for (const auto& [key, value] : ZEBSettingsListController::unavailableTocksetApps()) {
        const KQDictionary app = value.dictionaryValue();
        auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
            app.get(KQAppConduitApplicationNameKey).stringValue(), shared_from_this(), {}, {},
            ZEBUnavailableAppDetailViewController::kqClass(), XTCellType::Link, nullptr);
        // The detail page uses this identifier as a key into the same dictionary, so the value in
        // the record has to match the key it is stored under.
        row->setPropertyForKey(app.get(KQAppConduitWatchAppBundleIDKey), ZEBUnavailableApplicationBundleID);
        row->setPropertyForKey(app, ZEBUnavailableApplicationInfoID);
        rows.push_back(row);
    }
    setSpecifiers(rows);
    return rows;
}

std::shared_ptr<ZEBUnavailableAppDetailViewController> ZEBUnavailableAppDetailViewController::init() {
    return std::shared_ptr<ZEBUnavailableAppDetailViewController>(new ZEBUnavailableAppDetailViewController());
}

std::vector<XTSpecifierRef> ZEBUnavailableAppDetailViewController::specifiers() {
    auto rows = XTListController::specifiers();
    if (!rows.empty()) return rows;
    rows.push_back(XTSpecifier::groupSpecifierWithID("UNAVAILABLE_APP"));
    auto button = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(localizable("CLEAR_UNAVAILABLE_APP"), shared_from_this(),
                                                                                 {}, {}, nullptr, XTCellType::Button, nullptr);
    button->setIdentifier("CLEAR_UNAVAILABLE_APP_ID");
    button->setPropertyForKey(true, "isDestructive");
    button->setButtonAction("removeRow:");
    // The entry is looked up under the watch app's identifier, the dictionary's key.
    const std::string key = specifier() ? specifier()->propertyForKey(ZEBUnavailableApplicationBundleID).stringValue() : std::string();
    const KQValue entry = ZEBSettingsListController::unavailableTocksetApps().get(key);
    const KQValue state = entry.isDictionary() ? entry.dictionaryValue().get(KQAppConduitServerStatusKey) : KQValue();
    KQLogDefault(zeb_log(), "%s - %@ State: %@", "-[ZEBUnavailableAppDetailViewController specifiers]", key,
                 state.isNil() ? std::string("(null)") : std::to_string(state.integerValue()));
    // The button works only for a known status of at most 2 and while no removal has been started:
    // status 2 enables it, status 3 disables it, and so does a missing entry or status.
    button->setPropertyForKey(!state.isNil() && state.integerValue() <= 2 && !disabled_, XTEnabledKey);
    rows.push_back(button);
    setSpecifiers(rows);
    return rows;
}

void ZEBUnavailableAppDetailViewController::removeRow(const XTSpecifierRef&) {
    // The flag must be set before the reload, because specifiers() reads it while building the new
    // button. This blocks a second removal while the first is running.
    setDisabled(true);
    reloadSpecifiers();
    auto app = ZEBPreferencesAppController::shared();
    auto watch = app ? app->activeWatch() : ZEBActiveDevice();
    const std::string key = specifier() ? specifier()->propertyForKey(ZEBUnavailableApplicationBundleID).stringValue() : std::string();
    std::weak_ptr<ZEBUnavailableAppDetailViewController> weak =
        std::static_pointer_cast<ZEBUnavailableAppDetailViewController>(shared_from_this());
    KQAppConduitDeviceConnection::sharedDeviceConnection()->removeApplicationFromDeviceWithCompletion(
        key, watch, [weak](bool, const KQErrorRef&) {
            // The completion ignores the result, so the page closes whether or not the removal
            // succeeded. Navigation is UI work and therefore moves to the main queue; by then the
            // user may have left the page, hence the second weak lock.
            KQQueue::main()->async([weak] {
                auto self = weak.lock();
                if (!self) return;
                auto parent = self->parentController();
                auto app = ZEBPreferencesAppController::shared();
                // The top-level settings navigation is preferred, and the page's own navigation
                // controller is the fallback. Without a parent to return to, nothing is popped.
                auto navigation = app && app->_topLevelSettingsNavigation() ? app->_topLevelSettingsNavigation() : self->navigationController();
                if (navigation && parent) navigation->popToViewControllerAnimated(parent, true);
            });
        });
}
