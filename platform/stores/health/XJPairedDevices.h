#pragma once

// The watches paired with this phone, as the health store sees them: each
// with the bundle identifier of the health source its data is stored under.
// Read from the registry (the paired-device registry client), off the main
// thread.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"

class XJHealthStore;

// The health source of a paired watch: "com.orvane.health.watch.<pairing ID>".
std::string XJSourceBundleIdentifierForPairingID(const KQUUID& pairingID);

struct XJPairedDeviceInfo {
    KQUUID pairingID;
    std::string name;
};

class XJVeskaSyncPairedDevicesSnapshot : public KQObject {
    KQ_CLASS(XJVeskaSyncPairedDevicesSnapshot, KQObject)

public:
    static std::shared_ptr<const XJVeskaSyncPairedDevicesSnapshot> snapshotWithDevices(std::map<std::string, XJPairedDeviceInfo> bySource);
    // None when that source's watch is not paired.
    std::optional<XJPairedDeviceInfo> deviceInfoForSourceBundleIdentifier(const std::string& bundleIdentifier) const;

protected:
    XJVeskaSyncPairedDevicesSnapshot() = default;

private:
    std::map<std::string, XJPairedDeviceInfo> bySource_;
};
using XJVeskaSyncPairedDevicesSnapshotRef = std::shared_ptr<const XJVeskaSyncPairedDevicesSnapshot>;
// XJHealthStore::fetchVeskaSyncPairedDevicesWithCompletion answers the
// paired watches now, once, on a global queue.
