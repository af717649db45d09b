/*
 * Makes the base and local video controllers, using the maker set for each or else the class
 * registered under its name, with both makers held in one shared, mutex-guarded record.
 */
#include "phone/PhoneBaseViewController.h"

#include <mutex>

#include "platform/core/KQShared.h"

namespace {

struct Makers {
    std::mutex mutex;
    PhoneViewControllerMaker base, localVideo;
};

Makers& makers() {
    return *KQShared<Makers>::get([] { return std::make_shared<Makers>(); });
}

std::shared_ptr<UXViewController> make(PhoneViewControllerMaker Makers::*which, const char* className) {
    PhoneViewControllerMaker maker;
    {
        auto& m = makers();
        std::lock_guard lock(m.mutex);
        maker = m.*which;
    }
    // The maker was copied under the lock and runs outside it, so it may itself set a maker
    // without deadlocking on the mutex. Null from a maker is final: the class lookup is not tried.
    if (maker) return maker();
    const KQClass* cls = KQClass::named(className);
    return cls ? kq::as<UXViewController>(cls->create()) : nullptr;
}

}  // namespace

void PhoneSetBaseViewControllerMaker(PhoneViewControllerMaker maker) {
    auto& m = makers();
    std::lock_guard lock(m.mutex);
    m.base = std::move(maker);
}

void PhoneSetLocalVideoViewControllerMaker(PhoneViewControllerMaker maker) {
    auto& m = makers();
    std::lock_guard lock(m.mutex);
    m.localVideo = std::move(maker);
}

std::shared_ptr<UXViewController> PhoneMakeBaseViewController() { return make(&Makers::base, "PhoneTabBarController"); }

std::shared_ptr<UXViewController> PhoneMakeLocalVideoViewController() {
    return make(&Makers::localVideo, "PHLocalVideoViewController");
}
