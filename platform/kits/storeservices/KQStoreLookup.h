#pragma once

// The store's lookup service: a request names bundle identifiers, a key
// profile, a personalisation style and request parameters, and answers once,
// on a queue of its own, with the items found (each a lookup dictionary) or
// an error. Nothing goes to the network: what the store holds is scripted
// through KQStoreLookupTesting (by default it holds nothing).
//
// A lookup dictionary (ours): "id" (store item identifier, number),
// "name", "bundleId", "genreNames" (array of strings), "offers" (array of
// {"price": number, "formattedPrice": string}), "artwork" (array of
// {"url": string, "width": number, "circular": boolean}); an artwork's "url"
// may hold the "{w}", "{h}" and "{f}" placeholders of its size and format.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

// The store's catalogue under the state root (sessions seed it): an array of
// lookup dictionaries, each found by its "id" and its "bundleId" after what
// the test face scripts.
inline constexpr const char KQStoreCataloguePath[] = "/var/owner/Library/Store/Catalogue.plist";

inline constexpr const char KQStoreLookupKeyProfileItemSummary[] = "item-summary";
inline constexpr const char KQStoreLookupKeyProfileCompact[] = "compact";
inline constexpr const char KQStoreLookupParameterProtocolVersion[] = "protocolVersion";
inline constexpr const char KQStoreLookupParameterItemIdentifiers[] = "id";
inline constexpr const char KQStoreArtworkFormatPNG[] = "png";

// A store item identifier from outside input: a non-negative 64-bit integer,
// or a text of decimal digits only; none for anything else or on overflow.
std::optional<int64_t> KQStoreItemIdentifierFromValue(const KQValue& value);

struct KQStoreOffer {
    double price = 0;
    std::string formattedPrice;
};

class KQStoreArtwork : public KQObject {
    KQ_CLASS(KQStoreArtwork, KQObject)

public:
    static std::shared_ptr<KQStoreArtwork> initWithArtworkDictionary(KQDictionary dictionary);
    // The address with the placeholders filled; empty without an address.
    std::string URLWithHeightWidthFormat(double height, double width, const std::string& format) const;

protected:
    KQStoreArtwork() = default;

private:
    KQDictionary dictionary_;
};

class KQStoreLookupItem : public KQObject {
    KQ_CLASS(KQStoreLookupItem, KQObject)

public:
    static std::shared_ptr<KQStoreLookupItem> initWithLookupDictionary(KQDictionary dictionary);
    const KQDictionary& lookupDictionary() const { return dictionary_; }
    // Each read checks its type: a wrong one reads as absent.
    std::string displayName() const;
    std::string bundleIdentifier() const;
    int64_t storeItemIdentifier() const;  // 0 when absent or not a non-negative integer
    std::vector<KQStoreOffer> offers() const;
    std::vector<std::shared_ptr<KQStoreArtwork>> artwork() const;
    std::vector<std::string> genreNames() const;

protected:
    KQStoreLookupItem() = default;

private:
    KQDictionary dictionary_;
};

class KQStoreLookupResponse : public KQObject {
    KQ_CLASS(KQStoreLookupResponse, KQObject)

public:
    static std::shared_ptr<KQStoreLookupResponse> initWithItems(std::vector<std::shared_ptr<KQStoreLookupItem>> items);
    const std::vector<std::shared_ptr<KQStoreLookupItem>>& allItems() const { return items_; }

protected:
    KQStoreLookupResponse() = default;

private:
    std::vector<std::shared_ptr<KQStoreLookupItem>> items_;
};

class KQStoreLookupRequest : public KQObject {
    KQ_CLASS(KQStoreLookupRequest, KQObject)

public:
    using LookupBlock = std::function<void(std::shared_ptr<KQStoreLookupResponse> response, KQErrorRef error)>;
    static std::shared_ptr<KQStoreLookupRequest> init();

    const std::string& keyProfile() const { return keyProfile_; }
    void setKeyProfile(std::string profile) { keyProfile_ = std::move(profile); }
    const std::vector<std::string>& bundleIdentifiers() const { return bundleIdentifiers_; }
    void setBundleIdentifiers(std::vector<std::string> identifiers) { bundleIdentifiers_ = std::move(identifiers); }
    int64_t personalizationStyle() const { return personalizationStyle_; }
    void setPersonalizationStyle(int64_t style) { personalizationStyle_ = style; }
    void setValueForRequestParameter(const std::string& value, const std::string& parameter) { parameters_[parameter] = value; }
    // The item-identifiers parameter takes a list, not a text.
    const std::vector<int64_t>& itemIdentifiers() const { return itemIdentifiers_; }
    void setItemIdentifiers(std::vector<int64_t> identifiers) { itemIdentifiers_ = std::move(identifiers); }
    int64_t resultFilters() const { return resultFilters_; }
    void setResultFilters(int64_t filters) { resultFilters_ = filters; }
    const std::map<std::string, std::string>& requestParameters() const { return parameters_; }

    // The block runs once, on the service's queue.
    void startWithLookupBlock(LookupBlock block);

protected:
    KQStoreLookupRequest() = default;

private:
    std::string keyProfile_;
    std::vector<std::string> bundleIdentifiers_;
    int64_t personalizationStyle_ = 0;
    std::vector<int64_t> itemIdentifiers_;
    int64_t resultFilters_ = 0;
    std::map<std::string, std::string> parameters_;
};

namespace KQStoreLookupTesting {
// Reset between tests: the store holds nothing, answers at once, fails nothing.
void setItemsForBundleIdentifier(const std::string& bundleIdentifier, std::vector<KQDictionary> lookupDictionaries);
// What a lookup by item identifier finds; the dictionary's "id" is set to it.
void setItemForItemIdentifier(int64_t itemIdentifier, KQDictionary lookupDictionary);
// Every lookup from now on answers this error (none takes it back).
void setLookupError(KQErrorRef error);
// Virtual seconds before each answer.
void setAnswerDelay(double seconds);
// Every started request, in order.
std::vector<std::shared_ptr<KQStoreLookupRequest>> startedRequests();
// The label of the queue each request was started on (empty off the layer's queues), in order.
std::vector<std::string> startedQueueLabels();
}  // namespace KQStoreLookupTesting
