#include "companion/update-and-apps/ZEBAppInstallationController.h"

#include <algorithm>

#include "companion/shell/ZEBLog.h"
#include "platform/core/KQFormat.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/storeservices/KQStorePurchase.h"
#include "platform/prefs/KQPreferences.h"

KQ_REGISTER_CLASS(ZEBAppInstallationController)

namespace {

constexpr const char kLaurexBundleID[] = "com.brasmoor.laurex.companion";
constexpr int64_t kLaurexStoreID = 1046419542;
constexpr const char kLaurexMinimumVersion[] = "5.1";

std::string errorText(const KQErrorRef& error) { return error ? error->description() : std::string("(null)"); }

KQValue laurexOverride(const char* key) {
    if (!KQDeviceAnswers::isInternalInstall()) return {};
    return KQPreferences::sharedInstance()->valueForKey(ZEBLaurexOverrideDomain, key);
}

}  // namespace

std::shared_ptr<ZEBAppInstallationController> ZEBAppInstallationController::initWithBundleIDAndStoreIdentifier(
    std::string bundleID, std::optional<int64_t> storeID) {
    auto controller = std::shared_ptr<ZEBAppInstallationController>(new ZEBAppInstallationController());
    controller->bundleID_ = std::move(bundleID);
    controller->storeID_ = storeID;
    return controller;
}

ZEBAppInstallationController::~ZEBAppInstallationController() {
    if (listening_) KQApplicationWorkspace::defaultWorkspace()->removeObserver(this);
}

void ZEBAppInstallationController::addObserver(const std::shared_ptr<ZEBAppInstallationControllerObserver>& observer) {
    std::lock_guard guard(mutex_);
    observers_.push_back(observer);
}

void ZEBAppInstallationController::removeObserver(const ZEBAppInstallationControllerObserver* observer) {
    std::lock_guard guard(mutex_);
    std::erase_if(observers_, [observer](const auto& weak) {
        auto strong = weak.lock();
        return !strong || strong.get() == observer;
    });
}

bool ZEBAppInstallationController::isInstalled() const {
    if (bundleID_.empty()) {
        KQLogDefault(zeb_log(), "isInstalled requires a bundleID");
        return false;
    }
    return KQApplicationWorkspace::defaultWorkspace()->applicationRecordWithBundleIdentifier(bundleID_).has_value();
}

std::optional<std::string> ZEBAppInstallationController::versionString() const {
    if (bundleID_.empty()) {
        KQLogDefault(zeb_log(), "versionString requires a bundleID");
        return std::nullopt;
    }
    auto record = KQApplicationWorkspace::defaultWorkspace()->applicationRecordWithBundleIdentifier(bundleID_);
    const KQValue version = record ? record->objectForInfoDictionaryKey(ZEBAppShortVersionKey) : KQValue();
    if (!version.isString()) return std::nullopt;
    return version.stringValue();
}

template <class Call>
void ZEBAppInstallationController::tellObservers(Call call) {
    std::weak_ptr<ZEBAppInstallationController> weak =
        std::static_pointer_cast<ZEBAppInstallationController>(shared_from_this());
    KQQueue::main()->async([weak, call] {
        auto self = weak.lock();
        if (!self) return;
        std::vector<std::weak_ptr<ZEBAppInstallationControllerObserver>> observers;
        {
            std::lock_guard guard(self->mutex_);
            observers = self->observers_;
        }
        for (const auto& each : observers)
            if (auto observer = each.lock()) call(*observer);
    });
}

void ZEBAppInstallationController::startInstalling() {
    KQLogDefault(zeb_log(), "Starting install for StoreID: %@",
                 storeID_ ? std::to_string(*storeID_) : std::string("(null)"));
    if (!storeID_) return;
    if (!listening_) {
        KQApplicationWorkspace::defaultWorkspace()->addObserver(
            std::static_pointer_cast<ZEBAppInstallationController>(shared_from_this()));
        listening_ = true;
    }
    std::weak_ptr<ZEBAppInstallationController> weak =
        std::static_pointer_cast<ZEBAppInstallationController>(shared_from_this());
    auto request = KQStoreLookupRequest::init();
    request->setItemIdentifiers({*storeID_});
    request->startWithLookupBlock([weak](std::shared_ptr<KQStoreLookupResponse> response, KQErrorRef error) {
        auto self = weak.lock();
        if (!self) return;
        const auto items = response ? response->allItems() : std::vector<std::shared_ptr<KQStoreLookupItem>>{};
        if (error || items.size() != 1) {
            KQLogError(zeb_log(), "Store lookup found %d items for the app (error %@)", int(items.size()), errorText(error));
            self->tellObservers([](ZEBAppInstallationControllerObserver& o) { o.didBeginInstallationWithSuccess(false); });
            return;
        }
        self->tellObservers([](ZEBAppInstallationControllerObserver& o) { o.didInitiatePurchase(); });
        const auto item = items.front();
        KQStorePurchase::purchaseItemWithCompletion(item, [weak, item](bool success, KQErrorRef failure) {
            auto self = weak.lock();
            if (!self) return;
            if (!success)
                KQLogError(zeb_log(), "Purchase Did Fail Error: %@ Purchase: %@", errorText(failure),
                           std::to_string(item->storeItemIdentifier()));
            self->tellObservers([success](ZEBAppInstallationControllerObserver& o) { o.didBeginInstallationWithSuccess(success); });
        });
    });
}

void ZEBAppInstallationController::applicationsDidInstall(const std::vector<KQApplicationRecord>& records) {
    const bool ours = std::any_of(records.begin(), records.end(),
                                  [this](const KQApplicationRecord& r) { return r.applicationIdentifier == bundleID_; });
    if (ours) tellObservers([](ZEBAppInstallationControllerObserver& o) { o.didCompleteInstallationWithSuccess(true); });
}

std::string ZEBLaurexAppBundleID() {
    const KQValue value = laurexOverride("BundleID");
    if (!value.isString()) return kLaurexBundleID;
    KQLogDefault(zeb_log(), "Overriding bundleID %@", value.stringValue());
    return value.stringValue();
}

int64_t ZEBLaurexStoreID() {
    const KQValue value = laurexOverride("StoreID");
    if (!value.isInteger()) return kLaurexStoreID;
    KQLogDefault(zeb_log(), "Overriding storeID %@", std::to_string(value.integerValue()));
    return value.integerValue();
}

std::string ZEBLaurexMinimumAppVersion() {
    const KQValue value = laurexOverride("MinimumAppVersion");
    if (!value.isString()) return kLaurexMinimumVersion;
    KQLogDefault(zeb_log(), "Overriding minimumAppVersion %@", value.stringValue());
    return value.stringValue();
}
