/*
 * Builds search results and providers by moving a filled Fields into a fresh object that is then
 * handed out as a pointer to const, and compares and hashes search results by the same two IDs.
 */
#include "platform/stores/health/XJClinicalProvider.h"

#include "platform/core/KQFormat.h"
#include "platform/core/KQString.h"
#include "platform/stores/health/XJMakeObject.h"

KQ_REGISTER_CLASS(XJClinicalProviderSearchResult)
KQ_REGISTER_CLASS(XJClinicalProvider)

XJClinicalProviderSearchResultRef XJClinicalProviderSearchResult::resultWithFields(Fields fields) {
    auto result = XJMakeObject<XJClinicalProviderSearchResult>();
    result->fields_ = std::move(fields);
    return result;
}

std::string XJClinicalProviderSearchResult::description() const {
    return KQFormat("<XJClinicalProviderSearchResult %@ batch %@>", fields_.externalID, fields_.batchID);
}

// Equal results may still differ in title, brand or flags. An object of another class fails the
// cast and is unequal.
bool XJClinicalProviderSearchResult::isEqual(const KQObject& other) const {
    auto* result = dynamic_cast<const XJClinicalProviderSearchResult*>(&other);
    return result && result->fields_.externalID == fields_.externalID && result->fields_.batchID == fields_.batchID;
}

// Must not use a field that isEqual ignores, or equal results could hash differently and be missed
// in a hashed lookup.
uint64_t XJClinicalProviderSearchResult::hash() const { return KQString::stringHash(fields_.externalID) ^ KQString::stringHash(fields_.batchID); }

XJClinicalProviderRef XJClinicalProvider::providerWithFields(Fields fields) {
    auto provider = XJMakeObject<XJClinicalProvider>();
    provider->fields_ = std::move(fields);
    return provider;
}

std::string XJClinicalProvider::description() const {
    return KQFormat("<XJClinicalProvider %@ gateways %lld>", fields_.externalID, static_cast<long long>(fields_.gateways.size()));
}
