/*
 * Keeps brand logos in one process-wide table and hands them out, at the size asked for, through a
 * manager made once per live records store. A request looks among the kept logos first, then,
 * unless it is cached-only, among the seeded ones, and keeps what it finds there. The managers
 * share the table, so a logo fetched through one store is a cached hit for another. One mutex
 * guards it; results are copied out and queued after the lock is released, so a completion may
 * call back into the manager.
 */
#include "platform/kits/healthinterface/XJBrandImageManager.h"

#include <map>
#include <mutex>
#include <set>

#include "platform/core/KQShared.h"

KQ_REGISTER_CLASS(XJBrandImageManager)

namespace {

struct Logos {
    std::mutex mutex;
    std::map<std::string, UXImageRef> remote;
    std::set<std::string> featured;
    std::map<std::string, UXImageRef> cached;
    std::map<std::string, KQErrorRef> failures;
    // One per live store; an entry of a store that is gone is dropped at the next look-up.
    std::map<std::weak_ptr<XJHealthRecordsStore>, std::shared_ptr<XJBrandImageManager>, std::owner_less<>> managers;
};

// Allocated once and never deleted, so the table stays usable during static destruction. The
// initialiser also registers the reset hook, exactly once.
Logos& logos() {
    static Logos* s = [] {
        auto* made = new Logos();
        kq::detail::addTestResetHook([] { XJBrandImageManagerTesting::reset(); });
        return made;
    }();
    return *s;
}

// The result takes the logo's own scale, so a logo of scale 2 is not redrawn at scale 1.
UXImageRef atSize(const UXImageRef& logo, GRSize size) {
    UXDrawOperation draw;
    draw.kind = UXDrawOperation::Kind::DrawImage;
    draw.rect = GRRect{{0, 0}, size};
    draw.image = logo;
    return UXImage::imageWithOperations(size, logo ? logo->scale() : 1, false, {draw});
}

}  // namespace

std::shared_ptr<XJBrandImageManager> xj_brandImageManager(const std::shared_ptr<XJHealthRecordsStore>& store) {
    if (!store) return nullptr;
    auto& s = logos();
    std::lock_guard lock(s.mutex);
    // Owner ordering compares control blocks rather than pointers, so an expired key keeps its
    // place in the map and can still be found and erased.
    std::erase_if(s.managers, [](const auto& entry) { return entry.first.expired(); });
    auto& slot = s.managers[store];
    if (slot) return slot;
    auto manager = std::shared_ptr<XJBrandImageManager>(new XJBrandImageManager());
    // The queue must be set before the manager is handed out, because both request methods use it
    // without a check.
    manager->queue_ = store->queue();
    slot = manager;
    return manager;
}

void XJBrandImageManager::retrieveLogoForBrandSizeOptionsCompletion(const XJClinicalBrandRef& brand, GRSize size, int64_t options,
                                                                    LogoCompletion completion) {
    UXImageRef found;
    // Answers a null brand, a brand without a logo and a cached-only miss. A recorded failure
    // replaces it only when the table is searched beyond the kept logos: a brand given to
    // failBrand still reports not found under option 1.
    KQErrorRef failure = KQError::make(XJHealthRecordsErrorDomain, XJHealthRecordsErrorBrandLogoNotFound);
    if (brand) {
        auto& s = logos();
        std::lock_guard lock(s.mutex);
        auto cached = s.cached.find(brand->externalID());
        if (cached != s.cached.end()) {
            found = cached->second;
        } else if (options != XJBrandImageOptionCachedOnly) {
            auto remote = s.remote.find(brand->externalID());
            if (remote != s.remote.end()) {
                found = remote->second;
                s.cached[brand->externalID()] = found;
            } else if (auto failed = s.failures.find(brand->externalID()); failed != s.failures.end()) {
                failure = failed->second;
            }
        }
    }
    queue_->async([found, failure, size, completion = std::move(completion)] {
        if (!completion) return;
        if (found) completion(atSize(found, size), nullptr);
        else completion(nullptr, failure);
    });
}

void XJBrandImageManager::cacheFeaturedBrandLogosWithCompletion(std::function<void(bool, KQErrorRef)> completion) {
    {
        auto& s = logos();
        std::lock_guard lock(s.mutex);
        for (const auto& id : s.featured) {
            auto remote = s.remote.find(id);
            if (remote != s.remote.end()) s.cached[id] = remote->second;
        }
    }
    queue_->async([completion = std::move(completion)] {
        if (completion) completion(true, nullptr);
    });
}

UXImageRef XJBrandImageManager::standardTableViewCellSpacerImage() {
    static const UXImageRef spacer =
        UXImage::imageWithOperations({kStandardTableViewCellLogoSide, kStandardTableViewCellLogoSide}, 1, false, {});
    return spacer;
}

namespace XJBrandImageManagerTesting {

void seedLogo(const std::string& brandExternalID, UXImageRef logo, bool featured) {
    auto& s = logos();
    std::lock_guard lock(s.mutex);
    s.remote[brandExternalID] = std::move(logo);
    if (featured) s.featured.insert(brandExternalID);
}

void failBrand(const std::string& brandExternalID, KQErrorRef error) {
    auto& s = logos();
    std::lock_guard lock(s.mutex);
    s.failures[brandExternalID] = std::move(error);
}

bool isCached(const std::string& brandExternalID) {
    auto& s = logos();
    std::lock_guard lock(s.mutex);
    return s.cached.count(brandExternalID) > 0;
}

void reset() {
    // The managers stay, so a live store keeps the same manager and queue across a reset.
    auto& s = logos();
    std::lock_guard lock(s.mutex);
    s.remote.clear();
    s.featured.clear();
    s.cached.clear();
    s.failures.clear();
}

}  // namespace XJBrandImageManagerTesting
