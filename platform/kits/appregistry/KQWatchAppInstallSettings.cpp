/*
 * Keeps two yes/no install choices per watch in memory, for as long as the process runs. Setters
 * and getters of the device connection meet in one shared store, each taking its lock for the
 * whole access. A choice that was never made reads as nullopt, which differs from false.
 */
#include <map>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/kits/appregistry/KQWatchAppRegistry.h"
#include "platform/kits/registry/VXDevice.h"

namespace {

struct InstallSettings {
    std::mutex lock;
    std::map<std::string, bool> installExisting, alwaysInstall;  // by pairing ID
};

// Built once on first use and never freed, so the reference stays valid until the process ends.
// The test reset empties the maps in place for the same reason.
InstallSettings& settings() {
    static InstallSettings* s = [] {
        auto* made = new InstallSettings();
        kq::detail::addTestResetHook([made] {
            std::lock_guard guard(made->lock);
            made->installExisting.clear();
            made->alwaysInstall.clear();
        });
        return made;
    }();
    return *s;
}

// A null device and a device without a pairing ID share one key, so a value set through either is
// read through both.
std::string keyOf(const KQWatchAppRegistryDeviceConnection::DeviceRef& device) {
    auto id = device ? device->pairingID() : std::nullopt;
    return id ? id->UUIDString() : std::string();
}

// Uses find because operator[] would insert false and make an unset choice look made.
std::optional<bool> lookUp(const std::map<std::string, bool>& values, const std::string& key) {
    auto found = values.find(key);
    return found == values.end() ? std::nullopt : std::optional<bool>(found->second);
}

}  // namespace

void KQWatchAppRegistryDeviceConnection::setAllExistingAppsShouldBeInstalledForNewDevice(bool install,
                                                                                         const DeviceRef& device) {
    auto& s = settings();
    std::lock_guard guard(s.lock);
    s.installExisting[keyOf(device)] = install;
}

void KQWatchAppRegistryDeviceConnection::setAlwaysInstallForDevice(bool alwaysInstall, const DeviceRef& device) {
    auto& s = settings();
    std::lock_guard guard(s.lock);
    s.alwaysInstall[keyOf(device)] = alwaysInstall;
}

std::optional<bool> KQWatchAppRegistryDeviceConnection::allExistingAppsShouldBeInstalledForDevice(
    const DeviceRef& device) const {
    auto& s = settings();
    std::lock_guard guard(s.lock);
    return lookUp(s.installExisting, keyOf(device));
}

std::optional<bool> KQWatchAppRegistryDeviceConnection::alwaysInstallForDevice(const DeviceRef& device) const {
    auto& s = settings();
    std::lock_guard guard(s.lock);
    return lookUp(s.alwaysInstall, keyOf(device));
}
