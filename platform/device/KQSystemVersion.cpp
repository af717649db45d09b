#include "platform/device/KQSystemVersion.h"
#include "platform/device/KQCellularPlan.h"
#include "platform/device/KQDeviceTesting.h"

#include <sys/utsname.h>

#include <mutex>
#include <optional>

#include "platform/core/KQShared.h"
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
