#include "platform/device/KQDeviceAnswers.h"
#include "platform/device/KQDeviceTesting.h"

#include "platform/core/KQShared.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"

#include <mutex>
#include <optional>

namespace kq::detail {
namespace {

struct DeviceAnswersState {
    std::mutex lock;
    std::optional<bool> internalInstall;  // cached answer of the file
    std::optional<bool> overridden;       // set by tests
};

DeviceAnswersState& state() {
    static DeviceAnswersState s;
    return s;
}

bool readInternalInstall() {
    const std::string path = KQRoot::resolve("/etc/device.plist");
    if (!KQFileManager::defaultManager()->fileExistsAtPath(path)) return false;
    KQErrorRef error;
    KQValue facts = KQPlist::read(path, &error);
    if (!facts.isDictionary()) return false;
    KQValue flag = facts.dictionaryValue().get("InternalBuild");
    return flag.isNumber() && flag.boolValue();
}

// Tests reset the cache with the rest of the process-wide state.
[[maybe_unused]] const bool registeredReset = [] {
    kq::detail::addTestResetHook([] { KQDeviceTesting::reset(); });
    return true;
}();

} // namespace
} // namespace kq::detail

bool KQDeviceAnswers::isInternalInstall() {
    auto& s = kq::detail::state();
    {
        std::lock_guard guard(s.lock);
        if (s.overridden) return *s.overridden;
        if (s.internalInstall) return *s.internalInstall;
    }
    // Reading a small file never waits on queue work, so a plain lock is enough.
    const bool value = kq::detail::readInternalInstall();
    std::lock_guard guard(s.lock);
    if (!s.internalInstall) s.internalInstall = value;
    return *s.internalInstall;
}

void KQDeviceTesting::setInternalInstall(std::optional<bool> value) {
    auto& s = kq::detail::state();
    std::lock_guard guard(s.lock);
    s.overridden = value;
}

void KQDeviceTesting::reset() {
    auto& s = kq::detail::state();
    std::lock_guard guard(s.lock);
    s.internalInstall.reset();
    s.overridden.reset();
}
