#pragma once

// Caller metadata by destination: business names, caller-ID directory
// labels, suggestions and places. An update is answered later (0.25 s on the
// uptime clock), on the cache's queue, after which
// WXMetadataCacheDidFinishUpdatingNotification is posted on the main queue
// with the cache as object. Each provider answers its own string or none;
// the test face scripts the answers.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/contacts/PCContact.h"
#include "platform/stores/telephony/QYRecentCall.h"

inline constexpr const char WXMetadataCacheDidFinishUpdatingNotification[] = "WXMetadataCacheDidFinishUpdatingNotification";
inline constexpr double WXMetadataCacheUpdateDelay = 0.25;

class WXMetadataCacheDataProvider : public KQObject {
    KQ_CLASS(WXMetadataCacheDataProvider, KQObject)

protected:
    WXMetadataCacheDataProvider() = default;
};

#define KQ_WX_METADATA_PROVIDER(Name)                                         \
    class Name : public WXMetadataCacheDataProvider {                         \
        KQ_CLASS(Name, WXMetadataCacheDataProvider)                           \
                                                                              \
    public:                                                                   \
        static std::shared_ptr<Name> init() { return std::shared_ptr<Name>(new Name()); } \
                                                                              \
    protected:                                                                \
        Name() = default;                                                     \
    };
KQ_WX_METADATA_PROVIDER(WXCallDirectoryMetadataCacheDataProvider)
KQ_WX_METADATA_PROVIDER(WXMapsMetadataCacheDataProvider)
KQ_WX_METADATA_PROVIDER(WXGeoLocationMetadataCacheDataProvider)
#undef KQ_WX_METADATA_PROVIDER

// Suggestions found in the user's mail and messages; its class also answers
// the newest suggested contact for a destination (scripted by the test face).
class WXSuggestionsMetadataCacheDataProvider : public WXMetadataCacheDataProvider {
    KQ_CLASS(WXSuggestionsMetadataCacheDataProvider, WXMetadataCacheDataProvider)

public:
    static std::shared_ptr<WXSuggestionsMetadataCacheDataProvider> init() {
        return std::shared_ptr<WXSuggestionsMetadataCacheDataProvider>(new WXSuggestionsMetadataCacheDataProvider());
    }
    static PCContactRef newestSuggestedContactForDestinationID(const std::string& destinationID);

protected:
    WXSuggestionsMetadataCacheDataProvider() = default;
};

// A metadata key: a destination and its country. Phone numbers compare by
// their dialable characters.
class WXMetadataDestinationID : public KQObject {
    KQ_CLASS(WXMetadataDestinationID, KQObject)

public:
    static std::shared_ptr<WXMetadataDestinationID> destinationIDWithDestinationIDCountryCode(std::string destinationID,
                                                                                              std::string countryCode);
    static std::shared_ptr<WXMetadataDestinationID> destinationIDWithRecentCall(const QYRecentCall& call);
    const std::string& destinationID() const { return destinationID_; }
    const std::string& countryCode() const { return countryCode_; }
    // The form keys compare.
    std::string key() const;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;
    std::string description() const override;

protected:
    WXMetadataDestinationID() = default;

private:
    std::string destinationID_, countryCode_;
};
using WXMetadataDestinationIDRef = std::shared_ptr<WXMetadataDestinationID>;

// What the cache knows of one destination, by provider class.
class WXMetadataCacheEntry : public KQObject {
    KQ_CLASS(WXMetadataCacheEntry, KQObject)

public:
    std::optional<std::string> metadataForProvider(const KQClass* providerClass) const;
    template <class P>
    std::optional<std::string> metadataForProvider() const {
        return metadataForProvider(P::kqClass());
    }
    static std::shared_ptr<WXMetadataCacheEntry> entryWithValues(std::map<std::string, std::string> values);

protected:
    WXMetadataCacheEntry() = default;

private:
    std::map<std::string, std::string> values_;  // provider class name to text
};
using WXMetadataCacheEntryRef = std::shared_ptr<WXMetadataCacheEntry>;

class WXMetadataCache : public KQObject {
    KQ_CLASS(WXMetadataCache, KQObject)

public:
    static std::shared_ptr<WXMetadataCache> initWithDataProviders(
        std::vector<std::shared_ptr<WXMetadataCacheDataProvider>> providers);
    const std::vector<std::shared_ptr<WXMetadataCacheDataProvider>>& dataProviders() const { return providers_; }

    void updateCacheWithDestinationIDs(const std::vector<WXMetadataDestinationIDRef>& destinationIDs);
    // None until an update for the destination has been answered.
    WXMetadataCacheEntryRef metadataForDestinationID(const WXMetadataDestinationID& destinationID) const;

protected:
    WXMetadataCache() = default;

private:
    std::vector<std::shared_ptr<WXMetadataCacheDataProvider>> providers_;
    KQQueueRef queue_;
    mutable std::mutex mutex_;
    std::map<std::string, WXMetadataCacheEntryRef> entries_;
};
using WXMetadataCacheRef = std::shared_ptr<WXMetadataCache>;
