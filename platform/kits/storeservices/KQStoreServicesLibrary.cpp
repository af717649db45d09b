/*
 * Answers class lookups by name from the class registry, after checking a lock-guarded record of
 * what tests have taken away.
 */
#include "platform/kits/storeservices/KQStoreServicesLibrary.h"

#include <mutex>
#include <set>
#include <string>

#include "platform/core/KQShared.h"
#include "platform/kits/storeservices/KQStoreServicesTesting.h"

namespace {

struct Availability {
    std::mutex mutex;
    bool library = true;
    std::set<std::string, std::less<>> missing;
};

Availability& availability() {
    // Made once and not freed, so the pointer held by the reset hook stays valid.
    static Availability* made = [] {
        auto* a = new Availability();
        kq::detail::addTestResetHook([a] {
            std::lock_guard lock(a->mutex);
            a->library = true;
            a->missing.clear();
        });
        return a;
    }();
    return *made;
}

}  // namespace

const KQClass* KQStoreServicesClassNamed(std::string_view name) {
    {
        Availability& a = availability();
        std::lock_guard lock(a.mutex);
        // The lock covers just this check and is released before the registry is asked.
        if (!a.library || a.missing.count(name)) return nullptr;
    }
    const KQClass* cls = KQClass::named(name);
    return cls && cls->canCreate() ? cls : nullptr;
}

void KQStoreServicesTesting::setLibraryAvailable(bool available) {
    Availability& a = availability();
    std::lock_guard lock(a.mutex);
    a.library = available;
}

// Kept apart from the library switch: a class removed here stays missing when the library comes
// back.
void KQStoreServicesTesting::setClassAvailable(const std::string& name, bool available) {
    Availability& a = availability();
    std::lock_guard lock(a.mutex);
    if (available) a.missing.erase(name);
    else a.missing.insert(name);
}
