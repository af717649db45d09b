#pragma once

// Test face of the provider directory: seeded providers, search latency,
// scripted failures and the journal of searches. Reset between tests.

#include "platform/stores/health/XJHealthRecordsStore+ProviderDirectory.h"

namespace XJProviderDirectoryTesting {
struct Entry {
    XJClinicalProviderRef provider;
    std::string batchID = "batch-1";
    bool supported = true;
};
void seedProvider(Entry entry);
// Searches answer after this many seconds (0: at once, on the store's queue).
void setSearchLatency(double seconds);
// The next search fails with this error (a URL-loading error of KQURLErrorDomain, say).
void failNextSearch(KQErrorRef error);
void failNextProviderFetch(KQErrorRef error);
void failNextGatewayFetch(KQErrorRef error);
struct SearchRequest {
    std::string query;
    std::optional<double> latitude, longitude;
    int64_t from = 0;
};
std::vector<SearchRequest> searchRequests();
int64_t providerFetchCount();
// A provider with an address, a position and the given gateways.
XJClinicalProviderRef provider(const std::string& externalID, const std::string& title, std::vector<XJClinicalGatewayRef> gateways = {},
                               std::optional<double> latitude = {}, std::optional<double> longitude = {});
void reset();
}  // namespace XJProviderDirectoryTesting
