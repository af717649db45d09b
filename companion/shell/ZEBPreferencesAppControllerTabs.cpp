// The app's tabs: My Watch (the settings or, with no watch paired, the
// welcome page), the face gallery when its bundle gives a root object, then
// the store's tabs; the look follows the selected tab, a second tap on a tab
// goes back to its top, and the store's network activity drives the status
// bar's indicator.

#include <filesystem>

#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBRootControllers.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/core/KQSelector.h"
#include "platform/core/KQString.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/log/KQLog.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXTableView.h"

namespace fs = std::filesystem;

namespace {

std::string tabTitle(const std::string& key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, "TabBar"); }

// A null item is skipped, so callers may pass tabBarItem() without checking it first.
void setTabItem(const std::shared_ptr<UXTabBarItem>& item, const std::string& titleKey, const std::string& image) {
    if (!item) return;
    item->setInternalTitle(tabTitle(titleKey));
    item->setImage(UXImage::imageNamedInBundleScale(image, nullptr, UXScreen::mainScreen()->scale()));
}

// In seconds: how long the indicator outlasts the last stop, so back-to-back transfers don't make
// it blink.
constexpr double kLastNetworkStopDelay = 0.5;
constexpr int64_t kStoreStatusBarStyle = 0;
constexpr int64_t kCompanionStatusBarStyle = 1;

}  // namespace

// The store is looked up by class name, so an absent class gives null instead of a link error. The
// flag, not the pointer, records the attempt: a failed lookup is neither repeated nor logged again
// on later calls.
std::shared_ptr<KQObject> ZEBPreferencesAppController::bazaroController() {
    if (!triedBazaroController_) {
        triedBazaroController_ = true;
        const KQClass* cls = KQClass::named("ZEBBazaroController");
        bazaroController_ = cls ? cls->create() : nullptr;
        if (!bazaroController_) KQLogDefault(zeb_log(), "No store tabs: ZEBBazaroController is absent");
    }
    return bazaroController_;
}

namespace {

// Keeps the store's own order and drops entries that are not view controllers; a null store gives
// an empty list.
std::vector<std::shared_ptr<UXViewController>> storeTabs(const std::shared_ptr<KQObject>& store) {
    std::vector<std::shared_ptr<UXViewController>> tabs;
    if (!store) return tabs;
    const KQValue answer = ZEBPerformIfAnswered(store, "viewControllers");
    for (size_t i = 0; i < answer.arrayValue().count(); ++i)
        if (auto controller = kq::as<UXViewController>(answer.arrayValue().get(i).objectValue())) tabs.push_back(controller);
    return tabs;
}

// The gallery's root object, from the bundle at its one fixed place; a bundle that resolves elsewhere is refused.
std::shared_ptr<KQObject> galleryRootObject() {
    const std::string folder = KQRoot::resolve(ZEBGalleryBundleFolder);
    const std::string path = folder + "/" + ZEBGalleryBundleName;
    std::error_code error;
    // The error_code overload doesn't throw, so a path that can't be examined ends here like one
    // that doesn't exist.
    if (!fs::exists(path, error)) return nullptr;
    // Links are followed in both paths, so a link above the folder changes both alike, while a
    // bundle that is itself a link to another place no longer starts with the folder.
    const std::string resolvedFolder = fs::weakly_canonical(fs::path(folder) / ".", error).string();
    const std::string resolved = fs::weakly_canonical(path, error).string();
    // The slash belongs to the compared prefix: with the folder /a/Gal, the path /a/Gallery/x
    // starts with /a/Gal but not with /a/Gal/.
    if (error || resolved.rfind(resolvedFolder + "/", 0) != 0) {
        KQLogError(zeb_log(), "Refusing the gallery bundle: it resolves outside %{public}@", std::string(ZEBGalleryBundleFolder));
        return nullptr;
    }
    auto bundle = KQBundle::bundleWithPath(resolved);
    // The code is loaded before its principal class is asked for; a failure at any step gives
    // null, which the caller takes as no gallery.
    const KQClass* cls = bundle && bundle->load() ? bundle->principalClass() : nullptr;
    return cls ? cls->create() : nullptr;
}

}  // namespace

// Building the list also changes state: it may open a settings page, registers an observer and
// replaces myWatchViewController_ and the gallery fields. Call it to install its result, as
// refreshTabBar() does, not merely to look at the tabs.
std::vector<std::shared_ptr<UXViewController>> ZEBPreferencesAppController::_viewControllers() {
    std::vector<std::shared_ptr<UXViewController>> tabs;
    const bool galleryOff = ZEBShouldDisableGalleryFeatures();
    std::shared_ptr<KQObject> galleryRoot = galleryOff ? nullptr : galleryRootObject();
    if (galleryOff || galleryRoot) {
        bool showWelcome = false;
        const bool skipSetup = ZEBShouldSkipSetupFlow();
        const bool paired = QDRZizaziIsAnyWatchPaired();
        // The first matching case decides: a test run follows _forceWelcome() whatever the
        // pairing, then a skipped setup shows the settings, and after that pairing counts. An
        // unpaired phone thus gets the welcome page, but the settings if setup is skipped.
        if (launchedToTest()) {
            showWelcome = _forceWelcome();
            KQLogDefault(zeb_log(), "Running a test: the welcome page %{public}@", std::string(showWelcome ? "forced" : "not shown"));
        } else if (skipSetup) {
            KQLogDefault(zeb_log(), "Skipped Setup!");
        } else {
            showWelcome = !paired;
            KQLogDefault(zeb_log(), "Welcome page in My Watch: %{public}@ (paired %{public}@)", KQString::yesNo(showWelcome),
                         KQString::yesNo(paired));
        }
        // This runs while the tab bar still holds the previous tabs, and prepares the settings
        // without animation. launchedToTest() plays no part in the condition, so an unpaired test
        // run opens the page too.
        if (!paired && !skipSetup) processURLAnimatedFromSearch("root=ActiveWatch", false, false);
        ZEBPerformIfAnswered(getStartedViewController_, "stopAnimating");
        _registerVXObserver();
        std::shared_ptr<UXViewController> myWatch = showWelcome ? _getStartedController() : nullptr;
        if (!myWatch) myWatch = settingsSplitView_;
        // The settings come back in place of the welcome page at their top level: what they opened while
        // the welcome page stood in for them (the active-watch row's page, opened above) was never seen, and
        // left on top it would greet the user at the end of the first setup instead of My Watch.
        if (myWatch == settingsSplitView_ && myWatchViewController_ && myWatchViewController_ != settingsSplitView_ &&
            settingsController_) {
            KQLogDefault(zeb_log(), "Settings replace the welcome page: back to their top level");
            settingsController_->setViewControllersAnimated({}, false);
            popToTopLevelSettingsAnimated(false);
        }
        setTabItem(myWatch->tabBarItem(), "MY_WATCH_TAB_TITLE", "myWatch");
        // Assigned after the comparison above, which needs the page of the previous build to
        // notice the change from welcome page to settings.
        myWatchViewController_ = myWatch;
        tabs.push_back(myWatch);
        if (auto gallery = galleryRoot ? kq::as<UXViewController>(ZEBPerformIfAnswered(galleryRoot, "galleryViewController").objectValue())
                                       : nullptr) {
            setTabItem(gallery->tabBarItem(), "GALLERY_TAB_TITLE", "faceGallery");
            // Until here only a local holds the root object; the field keeps it alive along with
            // the page it supplied.
            galleryRoot_ = galleryRoot;
            galleryViewController_ = gallery;
            tabs.push_back(gallery);
        }
    }
    for (const auto& tab : storeTabs(bazaroController())) tabs.push_back(tab);
    // The welcome page and the settings have separate tab items, so the badge is applied anew to
    // whichever now stands for My Watch.
    if (myWatchViewController_) refreshUpdateBadgeWithTab(myWatchViewController_->tabBarItem());
    return tabs;
}

void ZEBPreferencesAppController::refreshTabBar() {
    KQLogDefault(zeb_log(), "Refreshing the tab bar");
    rootViewController_->setViewControllers(_viewControllers());
    // Done after the new list is installed, so the look fits the controller selected then.
    _tintTabBarWithViewController(rootViewController_->selectedViewController());
}

// Records the tab as a tap would, so the user's next tap on it already counts as the second.
void ZEBPreferencesAppController::setSelectedTabBarViewController(const std::shared_ptr<UXViewController>& controller) {
    rootViewController_->setSelectedViewController(controller);
    selectedTab_ = controller;
}

void ZEBPreferencesAppController::tabBarControllerDidSelectViewController(UXTabBarController&,
                                                                          const std::shared_ptr<UXViewController>& selected) {
    _tintTabBarWithViewController(selected);
    // The last tab is held weakly: once its controller is gone lock() gives null, and a tap on any
    // real tab counts as a first one.
    const bool again = selectedTab_.lock() == selected;
    KQLogDefault(zeb_log(), "Selected tab %@ (again: %{public}@)", selected ? selected->className() : std::string("none"),
                 KQString::yesNo(again));
    if (!again) {
        selectedTab_ = selected;
        return;
    }
    // With pages open the second tap closes them; with none it scrolls the list up. The welcome
    // page matches neither branch, so tapping it again does nothing more.
    if (selected && selected == settingsSplitView_) {
        if (!settingsController_->viewControllers().empty()) {
            KQLogDefault(zeb_log(), "Pop to root of Settings");
            popToTopLevelSettingsAnimated(true);
        } else if (auto list = settingsController_->rootListController()) {
            KQLogDefault(zeb_log(), "Scroll to top of Settings");
            if (auto table = list->table()) table->scrollToRowAtIndexPathAtScrollPositionAnimated({0, 0}, 1, true);
        }
    } else if (selected && selected->isKindOfClass(KQClass::named("ZEBBazaroViewController"))) {
        KQLogDefault(zeb_log(), "Resetting the store tab %@", selected->className());
        ZEBPerformIfAnswered(selected, "resetTabIdentifier");
    }
    selectedTab_ = selected;
}

void ZEBPreferencesAppController::_tintTabBarWithViewController(const std::shared_ptr<UXViewController>& controller) {
    // Reads the field rather than calling bazaroController(), so colouring the bar doesn't create
    // the store. Until the store exists the list is empty and the companion look applies, as it
    // does for a null controller.
    const auto store = storeTabs(bazaroController_);
    const bool storeLook = controller && std::find(store.begin(), store.end(), controller) != store.end();
    rootViewController_->setStatusBarStyle(storeLook ? kStoreStatusBarStyle : kCompanionStatusBarStyle);
    rootViewController_->setTabBarBackdropStyle(storeLook ? ZEBTabBarLightBackdropStyle : ZEBTabBarDarkBackdropStyle);
    rootViewController_->tabBar()->setTintColor(storeLook ? nullptr : XKTZizaziTintColor());
    rootViewController_->tabBar()->_accessibilitySetInterfaceStyleIntent(storeLook ? 1 : 2);
}

void ZEBPreferencesAppController::_networkingStartNotification() {
    // Only the step from 0 to 1 turns the indicator on; overlapping activities just raise the
    // count.
    if (networkStartCount_ == 0) setNetworkActivityIndicatorVisible(true);
    ++networkStartCount_;
}

void ZEBPreferencesAppController::_networkingStopNotification() {
    if (networkStartCount_ > 1) {
        --networkStartCount_;
        return;
    }
    // A stop without a matching start finds 0 and is ignored, so the count can't go negative.
    if (networkStartCount_ != 1) return;
    // The last stop waits: an activity that starts meanwhile keeps the indicator on.
    std::weak_ptr<ZEBPreferencesAppController> weak = std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
    // The count stays at 1 during the wait. A start in that time makes it 2 without touching the
    // indicator, and the block then lowers it to 1 and leaves the indicator on; otherwise it finds
    // 1, sets 0 and switches off. The weak reference keeps a pending block from prolonging the
    // controller's life.
    KQQueue::main()->after(kLastNetworkStopDelay, [weak] {
        auto self = weak.lock();
        if (!self) return;
        if (self->networkStartCount_ > 1) {
            --self->networkStartCount_;
        } else if (self->networkStartCount_ == 1) {
            self->networkStartCount_ = 0;
            self->setNetworkActivityIndicatorVisible(false);
        }
    });
}
