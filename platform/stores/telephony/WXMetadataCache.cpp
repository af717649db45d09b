/*
 * Answers metadata requests in batches and keeps the results by normalised destination. An update
 * turns destinations into keys at once, waits on the cache's serial queue, copies the matching
 * texts from the shared telephony service, stores them as entries and then notifies on the main
 * queue. Readers on other threads see the entries through the cache's own mutex. Provider class
 * names link the service's answers, the cache's provider list and the lookup in an entry.
 */
#include "platform/stores/telephony/WXMetadataCache.h"

#include <functional>

#include "platform/core/KQFormat.h"
#include "platform/intl/KQPhoneNumber.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/telephony/WXTelephonyService.h"

KQ_REGISTER_CLASS(WXMetadataCacheDataProvider)
KQ_REGISTER_CLASS(WXCallDirectoryMetadataCacheDataProvider)
KQ_REGISTER_CLASS(WXMapsMetadataCacheDataProvider)
KQ_REGISTER_CLASS(WXSuggestionsMetadataCacheDataProvider)
KQ_REGISTER_CLASS(WXGeoLocationMetadataCacheDataProvider)
KQ_REGISTER_CLASS(WXMetadataDestinationID)
KQ_REGISTER_CLASS(WXMetadataCacheEntry)
KQ_REGISTER_CLASS(WXMetadataCache)

std::shared_ptr<WXMetadataDestinationID> WXMetadataDestinationID::destinationIDWithDestinationIDCountryCode(
    std::string destinationID, std::string countryCode) {
    auto id = std::shared_ptr<WXMetadataDestinationID>(new WXMetadataDestinationID());
    id->destinationID_ = std::move(destinationID);
    id->countryCode_ = std::move(countryCode);
    return id;
}

std::shared_ptr<WXMetadataDestinationID> WXMetadataDestinationID::destinationIDWithRecentCall(const QYRecentCall& call) {
    return destinationIDWithDestinationIDCountryCode(call.callerId(), call.isoCountryCode());
}

// Both storing and looking up go through this form, so "555-0100" and "5550100" reach one entry.
// The country code plays no part in the key, in isEqual or in hash.
std::string WXMetadataDestinationID::key() const {
    if (WXHandle::inferredTypeForDestinationID(destinationID_) == WXHandleType::PhoneNumber)
        return _PNCreateStringByStrippingFormattingAndNotVisiblyAllowable(destinationID_).value_or(destinationID_);
    return destinationID_;
}

bool WXMetadataDestinationID::isEqual(const KQObject& other) const {
    auto* o = dynamic_cast<const WXMetadataDestinationID*>(&other);
    return o && o->key() == key();
}

uint64_t WXMetadataDestinationID::hash() const {
    return std::hash<std::string>()(key());
}

std::string WXMetadataDestinationID::description() const {
    return KQFormat("<WXMetadataDestinationID %@ country=%@>", destinationID_, countryCode_);
}

std::shared_ptr<WXMetadataCacheEntry> WXMetadataCacheEntry::entryWithValues(std::map<std::string, std::string> values) {
    auto entry = std::shared_ptr<WXMetadataCacheEntry>(new WXMetadataCacheEntry());
    entry->values_ = std::move(values);
    return entry;
}

std::optional<std::string> WXMetadataCacheEntry::metadataForProvider(const KQClass* providerClass) const {
    if (!providerClass) return std::nullopt;
    // The class name must be the same string that className() gives during an update, since values
    // are filed under it.
    auto it = values_.find(providerClass->name());
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::shared_ptr<WXMetadataCache> WXMetadataCache::initWithDataProviders(
    std::vector<std::shared_ptr<WXMetadataCacheDataProvider>> providers) {
    auto cache = std::shared_ptr<WXMetadataCache>(new WXMetadataCache());
    cache->providers_ = std::move(providers);
    cache->queue_ = KQQueue::serial("com.kq.telephony.metadata");
    return cache;
}

void WXMetadataCache::updateCacheWithDestinationIDs(const std::vector<WXMetadataDestinationIDRef>& destinationIDs) {
    std::vector<std::string> keys;
    for (const auto& id : destinationIDs)
        if (id) keys.push_back(id->key());
    // The delayed block holds only a weak reference, so a waiting update does not keep the cache
    // alive; if the cache is gone by then, the update is dropped without a notification.
    std::weak_ptr<WXMetadataCache> weak = std::static_pointer_cast<WXMetadataCache>(shared_from_this());
    queue_->after(WXMetadataCacheUpdateDelay, [weak, keys] {
        auto self = weak.lock();
        if (!self) return;
        std::set<std::string> names;
        for (const auto& p : self->providers_) names.insert(p->className());
        std::map<std::string, WXMetadataCacheEntryRef> answered;
        {
            // The service lock is released before the cache lock is taken below. Holding one at a
            // time means the two cannot deadlock here.
            auto& service = WXTelephonyService::shared();
            std::lock_guard<std::mutex> lock(service.mutex);
            for (const auto& key : keys) {
                std::map<std::string, std::string> values;
                if (auto it = service.metadata.find(key); it != service.metadata.end())
                    for (const auto& [provider, text] : it->second)
                        if (names.count(provider)) values[provider] = text;
                // An entry is made even when no provider has text. After an update, an empty entry
                // means "asked, nothing known", while null from metadataForDestinationID means no
                // answer yet. Duplicate keys fold into one.
                answered[key] = WXMetadataCacheEntry::entryWithValues(std::move(values));
            }
        }
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            // A new entry replaces the old one whole, so texts that are no longer answered
            // disappear; destinations outside this batch keep theirs.
            for (auto& [key, entry] : answered) self->entries_[key] = entry;
        }
        // Posted after the entries are stored, so an observer can read the new values straight
        // away. An empty batch also ends in this notification.
        KQQueue::main()->async([weak] {
            if (auto cache = weak.lock())
                KQNotificationCenter::defaultCenter().postNotification(
                    KQNotification{WXMetadataCacheDidFinishUpdatingNotification, cache.get(), cache, {}});
        });
    });
}

WXMetadataCacheEntryRef WXMetadataCache::metadataForDestinationID(const WXMetadataDestinationID& destinationID) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(destinationID.key());
    // The returned pointer shares ownership, so the entry stays usable after the lock is released
    // and after a later update replaces it.
    return it == entries_.end() ? nullptr : it->second;
}
