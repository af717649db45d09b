/*
 * Carries directory data in two immutable holders: a caller fills a Fields struct, passes it to
 * the static factory and gets back a shared pointer to const, whose getters read the stored
 * struct. Both types implement the brand interface, so code that shows logos can take either. A
 * provider also shares ownership of its gateways, which therefore live at least as long as it
 * does. Fields are stored as given, so empty strings, null brands and absent optionals reach the
 * getters unchanged.
 */
#pragma once

// Health-records providers as the provider directory offers them: a search
// result (one line of a provider search) and the full provider it leads to,
// with its address and the gateways patients log in through.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/stores/health/XJClinicalAccount.h"

// Keys of a provider's address dictionary.
inline constexpr const char XJClinicalProviderAddressLocalityKey[] = "locality";
inline constexpr const char XJClinicalProviderAddressAdministrativeAreaKey[] = "administrativeArea";

class XJClinicalProviderSearchResult : public KQObject, public XJClinicalBrandable {
    KQ_CLASS(XJClinicalProviderSearchResult, KQObject)

public:
    struct Fields {
        std::string externalID{};
        // Names the directory batch this result came from; a new search gives a new one.
        std::string batchID{};
        std::string title{};
        // An absent value is distinct from an empty string, so test the optional before reading
        // it.
        std::optional<std::string> subtitle{};
        std::optional<std::string> locality{};
        std::optional<std::string> region{};
        bool supported = false;
        bool multiple = false;
        // Null unless the maker sets it, and brand() then returns null.
        XJClinicalBrandRef brand{};
    };
    static std::shared_ptr<const XJClinicalProviderSearchResult> resultWithFields(Fields fields);
    const std::string& externalID() const { return fields_.externalID; }
    const std::string& batchID() const { return fields_.batchID; }
    const std::string& title() const { return fields_.title; }
    const std::optional<std::string>& subtitle() const { return fields_.subtitle; }
    const std::optional<std::string>& locality() const { return fields_.locality; }
    const std::optional<std::string>& region() const { return fields_.region; }
    bool isSupported() const { return fields_.supported; }
    bool isMultiple() const { return fields_.multiple; }
    XJClinicalBrandRef brand() const override { return fields_.brand; }
    std::string description() const override;
    // The same directory entry: equal external and batch IDs.
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;

protected:
    // Protected so that outside code goes through the factory, which hands instances out as const.
    XJClinicalProviderSearchResult() = default;

private:
    Fields fields_;
};
using XJClinicalProviderSearchResultRef = std::shared_ptr<const XJClinicalProviderSearchResult>;

class XJClinicalProvider : public KQObject, public XJClinicalBrandable {
    KQ_CLASS(XJClinicalProvider, KQObject)

public:
    struct Fields {
        std::string externalID;
        std::string title;
        std::optional<std::string> subtitle;
        bool hasMultipleLocations = false;
        // Latitude and longitude are separate optionals, and one can be set without the other;
        // check both before using them as a position.
        std::optional<double> latitude;
        std::optional<double> longitude;
        // Either address key may be absent. address() returns a const map, so look keys up with
        // find: operator[] does not compile on it, and at() throws for a missing key.
        std::map<std::string, std::string> address;
        std::optional<std::string> phoneNumber;
        std::optional<std::string> informationURL;
        XJClinicalBrandRef brand;
        // Keeps the order the maker gave. The list may be empty, and description() then shows
        // gateways 0.
        std::vector<XJClinicalGatewayRef> gateways;
    };
    static std::shared_ptr<const XJClinicalProvider> providerWithFields(Fields fields);
    // Getters that return references point into this object, so hold the provider's shared pointer
    // while using them.
    const std::string& externalID() const { return fields_.externalID; }
    const std::string& title() const { return fields_.title; }
    const std::optional<std::string>& subtitle() const { return fields_.subtitle; }
    bool hasMultipleLocations() const { return fields_.hasMultipleLocations; }
    const std::optional<double>& latitude() const { return fields_.latitude; }
    const std::optional<double>& longitude() const { return fields_.longitude; }
    const std::map<std::string, std::string>& address() const { return fields_.address; }
    const std::optional<std::string>& phoneNumber() const { return fields_.phoneNumber; }
    const std::optional<std::string>& informationURL() const { return fields_.informationURL; }
    XJClinicalBrandRef brand() const override { return fields_.brand; }
    const std::vector<XJClinicalGatewayRef>& gateways() const { return fields_.gateways; }
    std::string description() const override;

protected:
    XJClinicalProvider() = default;

private:
    Fields fields_;
};
using XJClinicalProviderRef = std::shared_ptr<const XJClinicalProvider>;
