#include "platform/device/KQSystemVersion.h"
#include "platform/device/KQCellularPlan.h"
#include "platform/device/KQDeviceTesting.h"

// Counts the ask; true once the set-up script says the plan is set up by now.
bool KQCellularPlanSetUpAnswersYes();

#include <sys/utsname.h>

#include <mutex>
#include <optional>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"

namespace kq::detail {
namespace {

std::mutex gVersionLock;  // short sections only
std::optional<KQDictionary> gVersion;

[[maybe_unused]] const bool registeredReset = [] {
    addTestResetHook([] {
        std::lock_guard lock(gVersionLock);
        gVersion.reset();
    });
    return true;
}();

KQDictionary readVersion() {
    const std::string path = KQRoot::resolve("/etc/system-version.plist");
    if (!KQFileManager::defaultManager()->fileExistsAtPath(path)) return {};
    KQValue value = KQPlist::read(path);
    return value.isDictionary() ? value.dictionaryValue() : KQDictionary();
}

}  // namespace
}  // namespace kq::detail

KQDictionary KQSystemVersion::copySystemVersionDictionary() {
    std::lock_guard lock(kq::detail::gVersionLock);
    if (!kq::detail::gVersion) kq::detail::gVersion = kq::detail::readVersion();
    return *kq::detail::gVersion;
}

std::string KQSystemVersion::productVersion() {
    return copySystemVersionDictionary().get(KQSystemVersionProductVersionKey).stringValue();
}

std::string KQSystemVersion::osRelease() {
    KQValue release = copySystemVersionDictionary().get(KQSystemVersionOSReleaseKey);
    if (release.isString()) return release.stringValue();
    struct utsname name {};
    if (::uname(&name) != 0) return {};
    return name.release;
}

void KQDeviceTesting::setSystemVersion(const KQDictionary& version) {
    std::lock_guard lock(kq::detail::gVersionLock);
    kq::detail::gVersion = version;
}

std::shared_ptr<KQCellularPlanManager> KQCellularPlanManager::sharedManager() {
    return KQShared<KQCellularPlanManager>::get([] { return std::make_shared<KQCellularPlanManager>(); });
}

std::optional<KQArray> KQCellularPlanManager::cellularPlans() {
    std::lock_guard<std::mutex> lock(mutex_);
    return plans_;
}

bool KQCellularPlanManager::cellularPlanIsSetUp() {
    const bool scripted = KQCellularPlanSetUpAnswersYes();
    std::lock_guard<std::mutex> lock(mutex_);
    return setUp_ || scripted;
}

void KQCellularPlanManager::updateCellularPlansWithFetch(bool fetch) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!fetch || !fetchedPlans_) return;
        plans_ = fetchedPlans_;
        setUp_ = fetchedSetUp_;
    }
    std::weak_ptr<KQCellularPlanManager> weak = sharedManager();
    KQQueue::global()->async([weak] {
        if (auto manager = weak.lock())
            KQNotificationCenter::defaultCenter().postNotificationName(KQCellularPlanInfoDidChangeNotification, manager.get());
    });
}

void KQCellularPlanManager::startRemoteProvisioning() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++remoteProvisioningStarts_;
}

void KQCellularPlanManager::remotePlanItemsWithCompletion(RemotePlanItemsCompletion completion) {
    std::optional<KQArray> plans;
    KQErrorRef error;
    double delay = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        plans = remotePlans_;
        error = remoteError_;
        delay = remoteDelay_;
    }
    if (!completion) return;
    KQQueue::global()->after(delay, [completion, plans, error] { completion(plans, error); });
}

void KQCellularPlanTesting::setRemotePlanItems(const std::optional<KQArray>& plans, KQErrorRef error, double delaySeconds) {
    auto manager = KQCellularPlanManager::sharedManager();
    std::lock_guard<std::mutex> lock(manager->mutex_);
    manager->remotePlans_ = plans;
    manager->remoteError_ = std::move(error);
    manager->remoteDelay_ = delaySeconds;
}

int KQCellularPlanTesting::remoteProvisioningStarts() {
    auto manager = KQCellularPlanManager::sharedManager();
    std::lock_guard<std::mutex> lock(manager->mutex_);
    return manager->remoteProvisioningStarts_;
}

void KQCellularPlanTesting::setPlans(const std::optional<KQArray>& plans, bool setUp) {
    auto manager = KQCellularPlanManager::sharedManager();
    std::lock_guard<std::mutex> lock(manager->mutex_);
    manager->plans_ = plans;
    manager->setUp_ = setUp;
}

void KQCellularPlanTesting::setFetchedPlans(const std::optional<KQArray>& plans, bool setUp) {
    auto manager = KQCellularPlanManager::sharedManager();
    std::lock_guard<std::mutex> lock(manager->mutex_);
    manager->fetchedPlans_ = plans;
    manager->fetchedSetUp_ = setUp;
}
