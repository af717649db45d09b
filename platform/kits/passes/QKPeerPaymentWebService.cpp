/*
 * Builds peer-payment service objects from a context dictionary and an optional target device, and
 * decides in which regions a device may register. The shared service is the instance last set
 * through the setter, or else a new one made from the archive on disk. The archive is read by the
 * payment service's own reader, so both contexts share one file format. The set instance is the
 * only mutable state kept here, and one mutex guards it.
 */
#include "platform/kits/passes/QKPeerPaymentWebService.h"

#include <mutex>

#include "platform/fs/KQFileManager.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/passes/QKPass.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/kits/passes/QKPaymentWebService.h"
#include "platform/prefs/KQPreferences.h"

namespace {

// Allocated once and never freed, so it stays usable by code that runs during static destruction.
std::mutex& sharedMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::shared_ptr<QKPeerPaymentWebService>& shared() {
    static auto* s = new std::shared_ptr<QKPeerPaymentWebService>;
    return *s;
}

}  // namespace

std::shared_ptr<QKPeerPaymentWebService> QKPeerPaymentWebService::sharedService() {
    {
        // The lock covers only the look at the set instance; the file is read after it is
        // released.
        std::lock_guard lock(sharedMutex());
        if (shared()) return shared();
    }
    // Read afresh each time: the daemon that keeps it announces its changes.
    const std::string path = QKPeerPaymentWebServiceSharedContextPath();
    // A missing file gives nil, while an unreadable one gives a service with an empty context,
    // which then needs registration.
    if (!KQFileManager::defaultManager()->fileExistsAtPath(path)) return nullptr;
    // Nothing is cached: two calls give two objects, each with the context as it was when read.
    return initWithContextTargetDevice(QKPeerPaymentWebServiceContextWithArchive(path), nullptr);
}

std::string QKPeerPaymentWebServiceSharedContextPath() {
    return QKHomeDirectoryPath() + "/PeerPaymentWebServiceContext.archive";
}

void QKPeerPaymentWebService::_setSharedService(std::shared_ptr<QKPeerPaymentWebService> service) {
    std::lock_guard lock(sharedMutex());
    shared() = std::move(service);
}

std::shared_ptr<QKPeerPaymentWebService> QKPeerPaymentWebService::initWithContextTargetDevice(
    KQDictionary context, std::shared_ptr<QAFPeerPaymentWebServiceCompanionTargetDevice> targetDevice) {
    std::shared_ptr<QKPeerPaymentWebService> service(new QKPeerPaymentWebService());
    service->context_ = std::move(context);
    service->targetDevice_ = std::move(targetDevice);
    return service;
}

bool QKPeerPaymentWebService::needsRegistration() const {
    // Only the presence of a value counts; its type and date are not looked at.
    return context_[QKPeerPaymentWebServiceContextRegistrationDateKey].isNil();
}

KQDictionary QKPeerPaymentWebServiceContextWithArchive(const std::string& path) {
    return QKPaymentWebServiceContextWithArchive(path);
}

std::string QKCurrentRegion() { return KQLocale::currentLocale()->countryCode(); }

bool QAFShouldAllowPeerPaymentRegistrationForWebService(const std::shared_ptr<QKPeerPaymentWebService>&,
                                                        const std::string& region) {
    if (region.empty()) return false;
    KQArray regions = KQPreferences::sharedInstance()->valueForKey(QAFDefaultsDomain, QKPeerPaymentSupportedRegionsKey).arrayValue();
    // A list set to empty also falls back to the default, so it cannot turn registration off: "US"
    // is still allowed and "FR" is not. The match below is exact, so "us" fails.
    if (regions.empty()) regions = KQArray{"US"};
    for (const KQValue& r : regions)
        if (r.isString() && r.stringValue() == region) return true;
    return false;
}
