#include "platform/kits/telephonyinterface/KJFavoritesController.h"

#include <algorithm>
#include <mutex>

#include "platform/device/KQDeviceAnswerNames.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQNotificationCenter.h"

KQ_REGISTER_CLASS(KJFavoritesController)

struct KJFavoritesController::Impl {
    std::mutex mutex;
    std::vector<PCFavoritesEntryRef> entries;
    std::vector<std::string> prefetched;
    int token = KQKelpra::kInvalidToken;
};

namespace {

void postChanged(const std::weak_ptr<KJFavoritesController>& weak) {
    KQQueue::main()->async([weak] {
        if (auto c = weak.lock())
            KQNotificationCenter::defaultCenter().postNotification(
                KQNotification{KJFavoritesControllerFavoritesEntriesDidChangeNotification, c.get(), c, {}});
    });
}

}  // namespace

std::shared_ptr<KJFavoritesController> KJFavoritesController::initWithPrefetchCount(size_t prefetchCount) {
    auto controller = std::shared_ptr<KJFavoritesController>(new KJFavoritesController());
    controller->prefetchCount_ = prefetchCount;
    controller->impl_ = std::make_shared<Impl>();
    if (PCContactStoreAuthorizationStatusForEntityType(PCEntityType::Contacts) == PCAuthorizationStatus::Authorized)
        controller->store_ = PCContactStore::init();
    controller->impl_->entries = PCFavoritesCopyEntries();
    if (controller->store_) {
        for (size_t i = 0; i < controller->impl_->entries.size() && i < prefetchCount; ++i) {
            const auto& id = controller->impl_->entries[i]->contactProperty().contactIdentifier;
            KQErrorRef error;
            controller->store_->unifiedContactWithIdentifierKeysToFetchError(id, {PCContactIdentifierKey}, &error);
            controller->impl_->prefetched.push_back(id);
        }
    }
    std::weak_ptr<KJFavoritesController> weak = controller;
    std::weak_ptr<Impl> weakImpl = controller->impl_;
    controller->impl_->token =
        KQKelpra::registerDispatch(PCFavoritesListChangedExternallyNotification, KQQueue::main(), [weak, weakImpl](int) {
            auto impl = weakImpl.lock();
            if (!impl) return;
            auto fresh = PCFavoritesCopyEntries();
            {
                std::lock_guard<std::mutex> lock(impl->mutex);
                bool same = fresh.size() == impl->entries.size() &&
                            std::equal(fresh.begin(), fresh.end(), impl->entries.begin(),
                                       [](const auto& a, const auto& b) { return a->isEqual(*b); });
                if (same) return;
                impl->entries = std::move(fresh);
            }
            postChanged(weak);
        });
    return controller;
}

KJFavoritesController::~KJFavoritesController() {
    if (impl_ && impl_->token != KQKelpra::kInvalidToken) KQKelpra::cancel(impl_->token);
}

std::vector<PCFavoritesEntryRef> KJFavoritesController::favoritesEntries() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->entries;
}

bool KJFavoritesController::canAddEntry() const {
    return favoritesEntries().size() < KJFavoritesMaximumEntryCount;
}

PCContactRef KJFavoritesController::contactForFavoritesEntry(const PCFavoritesEntry& entry) const {
    return contactForFavoritesEntryKeyDescriptors(entry, {PCContactIdentifierKey, PCContactPhoneNumbersKey,
                                                          PCContactEmailAddressesKey});
}

PCContactRef KJFavoritesController::contactForFavoritesEntryKeyDescriptors(const PCFavoritesEntry& entry,
                                                                         const std::vector<std::string>& keys) const {
    if (!store_) return nullptr;
    KQErrorRef error;
    return store_->unifiedContactWithIdentifierKeysToFetchError(entry.contactProperty().contactIdentifier, keys, &error);
}

std::string KJFavoritesController::transportNameForFavoritesEntry(const PCFavoritesEntry& entry) const {
    const std::string& type = entry.actionType();
    if (type == PCActionTypeAudioCall) return entry.contactProperty().label.value_or("voice");
    if (type == PCActionTypeVideoCall) return "video";
    if (type == PCActionTypeMessage) return "message";
    if (type == PCActionTypeMail) return "mail";
    if (type == PCActionTypeTTYCall) return "TTY";
    return type;
}

void KJFavoritesController::commit(std::vector<PCFavoritesEntryRef> entries) {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->entries = entries;
    }
    // Other controllers learn of it from the store's notification; this one
    // already holds the list, so it posts once now.
    PCFavoritesSaveEntries(entries);
    postChanged(std::static_pointer_cast<KJFavoritesController>(shared_from_this()));
}

bool KJFavoritesController::addEntry(const PCFavoritesEntryRef& entry) {
    auto entries = favoritesEntries();
    if (!entry || entries.size() >= KJFavoritesMaximumEntryCount) return false;
    for (const auto& e : entries)
        if (e->isEqual(*entry)) return false;
    entries.push_back(entry);
    commit(std::move(entries));
    return true;
}

void KJFavoritesController::moveEntryAtIndexToIndex(size_t from, size_t to) {
    auto entries = favoritesEntries();
    if (from >= entries.size() || to >= entries.size() || from == to) return;
    auto entry = entries[from];
    entries.erase(entries.begin() + static_cast<ptrdiff_t>(from));
    entries.insert(entries.begin() + static_cast<ptrdiff_t>(to), entry);
    commit(std::move(entries));
}

void KJFavoritesController::removeEntriesAtIndexes(const std::vector<size_t>& indexes) {
    auto entries = favoritesEntries();
    std::vector<size_t> sorted(indexes.begin(), indexes.end());
    std::sort(sorted.rbegin(), sorted.rend());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    bool changed = false;
    for (size_t i : sorted)
        if (i < entries.size()) {
            entries.erase(entries.begin() + static_cast<ptrdiff_t>(i));
            changed = true;
        }
    if (changed) commit(std::move(entries));
}

bool KJShouldHideVoicemailUI() {
    KQValue baseband = KQDeviceAnswers::copyAnswer(KQDeviceAnswerHasBaseband);
    return baseband.isBool() && !baseband.boolValue();
}

std::vector<std::string> KJFavoritesControllerTesting::prefetchedContactIdentifiers(
    const KJFavoritesController& controller) {
    std::lock_guard<std::mutex> lock(controller.impl_->mutex);
    return controller.impl_->prefetched;
}
