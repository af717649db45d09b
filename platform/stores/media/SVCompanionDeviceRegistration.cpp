/*
 * Records companion serial numbers in one process-wide list, or refuses them with a scripted
 * error. Registration and the test face share the list and the error under one mutex, and the
 * reset hook clears both. A refused number is not recorded.
 */
#include "platform/stores/media/SVCompanionDeviceRegistration.h"

#include <mutex>

#include "platform/core/KQShared.h"

namespace {

constexpr char kErrorDomain[] = "com.orvane.mediastore.deviceregistration";

struct Registrations {
    std::mutex mutex;
    std::vector<std::string> serials;
    KQErrorRef error;
};

Registrations& registrations() {
    static Registrations* made = [] {
        auto* r = new Registrations();
        kq::detail::addTestResetHook([r] {
            std::lock_guard lock(r->mutex);
            r->serials.clear();
            r->error.reset();
        });
        return r;
    }();
    return *made;
}

}  // namespace

bool SVCompanionDeviceRegistration::registerCompanionDeviceWithSerialNumber(const std::string& serialNumber,
                                                                            KQErrorRef* error) {
    auto& r = registrations();
    std::lock_guard lock(r.mutex);
    KQErrorRef failure = r.error;
    // An empty serial number replaces a scripted error, so the caller then sees code 1.
    if (serialNumber.empty())
        failure = KQError::make(kErrorDomain, 1, {{KQLocalizedDescriptionKey, std::string("no serial number")}});
    if (!failure) r.serials.push_back(serialNumber);
    // Also written on success, where it clears an error left from an earlier call.
    if (error) *error = failure;
    return !failure;
}

std::vector<std::string> SVCompanionDeviceRegistrationTesting::registeredSerialNumbers() {
    auto& r = registrations();
    std::lock_guard lock(r.mutex);
    return r.serials;
}

void SVCompanionDeviceRegistrationTesting::setError(KQErrorRef error) {
    auto& r = registrations();
    std::lock_guard lock(r.mutex);
    r.error = std::move(error);
}
