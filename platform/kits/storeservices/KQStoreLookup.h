#pragma once

// The store's lookup service: a request names bundle identifiers, a key
// profile, a personalisation style and request parameters, and answers once,
// on a queue of its own, with the items found (each a lookup dictionary) or
// an error. Nothing goes to the network: what the store holds is scripted
// through KQStoreLookupTesting (by default it holds nothing).
//
// A lookup dictionary (ours): "bundleId" (string), "artwork" (array of
// {"url": string, "width": number, "circular": boolean}).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

inline constexpr const char KQStoreLookupKeyProfileItemSummary[] = "item-summary";
inline constexpr const char KQStoreLookupParameterProtocolVersion[] = "protocolVersion";

class KQStoreLookupItem : public KQObject {
    KQ_CLASS(KQStoreLookupItem, KQObject)

public:
    static std::shared_ptr<KQStoreLookupItem> initWithLookupDictionary(KQDictionary dictionary);
    const KQDictionary& lookupDictionary() const { return dictionary_; }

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
    const std::map<std::string, std::string>& requestParameters() const { return parameters_; }

    // The block runs once, on the service's queue.
    void startWithLookupBlock(LookupBlock block);

protected:
    KQStoreLookupRequest() = default;

private:
    std::string keyProfile_;
    std::vector<std::string> bundleIdentifiers_;
    int64_t personalizationStyle_ = 0;
    std::map<std::string, std::string> parameters_;
};

namespace KQStoreLookupTesting {
// Reset between tests: the store holds nothing, answers at once, fails nothing.
void setItemsForBundleIdentifier(const std::string& bundleIdentifier, std::vector<KQDictionary> lookupDictionaries);
// Every lookup from now on answers this error (none takes it back).
void setLookupError(KQErrorRef error);
// Virtual seconds before each answer.
void setAnswerDelay(double seconds);
// Every started request, in order.
std::vector<std::shared_ptr<KQStoreLookupRequest>> startedRequests();
}  // namespace KQStoreLookupTesting
