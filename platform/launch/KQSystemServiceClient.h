#pragma once

// Two objects that apps find by class name (KQClass::named) before they use
// them, as they would a framework they only link weakly:
//
// KQSystemServiceClient: the application system service's client. It asks
// for the process identifier of an application (-1 when it is not running
// or not installed) and opens applications through KQApplicationLauncher
// with its open options, the result on a global queue.
//
// KQAppRecord: an application's record as the application registry keeps
// it, also for system applications the user removed (the installed list's
// entries with "RemovedSystemApp" true; the test face overrides).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class KQSystemServiceClient : public KQObject {
    KQ_CLASS(KQSystemServiceClient, KQObject)

public:
    static std::shared_ptr<KQSystemServiceClient> init();
    int32_t pidForApplication(const std::string& bundleIdentifier) const;
    // The result gets the error, or none when the application opened.
    void openApplicationOptionsWithResult(const std::string& bundleIdentifier, const KQDictionary& options,
                                          std::function<void(KQErrorRef)> result) const;

protected:
    KQSystemServiceClient() = default;
};

class KQAppRecord : public KQObject {
    KQ_CLASS(KQAppRecord, KQObject)

public:
    // None when the registry knows no application of that identifier.
    static std::shared_ptr<KQAppRecord> recordForBundleIdentifier(const std::string& bundleIdentifier);
    const std::string& bundleIdentifier() const { return bundleIdentifier_; }
    bool isRemovedSystemApp() const { return removedSystemApp_; }

protected:
    KQAppRecord() = default;

private:
    std::string bundleIdentifier_;
    bool removedSystemApp_ = false;
};

namespace KQAppRecordTesting {
// A record of that identifier with the flag, whatever the list says; dropped by the test reset.
void setRecord(const std::string& bundleIdentifier, bool removedSystemApp);
}  // namespace KQAppRecordTesting
