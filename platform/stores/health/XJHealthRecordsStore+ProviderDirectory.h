#pragma once

// The provider directory of the health-records store: provider search by name
// or by position, page by page, with cancellation of searches still running;
// the full provider and single gateways by external ID; and whether the
// data-collection opt-in is to be offered after a new account. The directory is
// seeded through XJProviderDirectoryTesting.h. Every completion runs once, on
// the store's queue.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJClinicalProvider.h"

class XJClinicalProviderSearchResultsPage : public KQObject {
    KQ_CLASS(XJClinicalProviderSearchResultsPage, KQObject)

public:
    static std::shared_ptr<const XJClinicalProviderSearchResultsPage> initWithSearchResultsFromNextFromSize(
        std::vector<XJClinicalProviderSearchResultRef> results, int64_t from, int64_t nextFrom, int64_t size);
    const std::vector<XJClinicalProviderSearchResultRef>& searchResults() const { return results_; }
    int64_t from() const { return from_; }
    // The offset of the next page; 0 when this page is the last.
    int64_t nextFrom() const { return nextFrom_; }
    int64_t size() const { return size_; }

protected:
    XJClinicalProviderSearchResultsPage() = default;

private:
    std::vector<XJClinicalProviderSearchResultRef> results_;
    int64_t from_ = 0, nextFrom_ = 0, size_ = 0;
};
using XJClinicalProviderSearchResultsPageRef = std::shared_ptr<const XJClinicalProviderSearchResultsPage>;

// Providers within this distance of a position make the nearby list.
inline constexpr double XJClinicalProviderNearbyRadiusMeters = 50'000;
inline constexpr int64_t XJClinicalProviderSearchPageSize = 10;

// A stopped search answers with this error (KQBaseErrorDomain, code 3072).
inline constexpr int64_t XJUserCancelledErrorCode = 3072;
bool xj_isUserCancelledError(const KQErrorRef& error);

using XJSearchResultsPageCompletion = std::function<void(XJClinicalProviderSearchResultsPageRef, KQErrorRef)>;
// A non-empty query matches providers whose title holds every word of it
// (case-insensitive), in title order. The empty query with a position gives the
// providers near it, nearest first; without a position, an empty page. Pages
// hold XJClinicalProviderSearchPageSize results from `from`.
void fetchRemoteSearchResultsPageForQueryLatitudeLongitudeFromCompletion(const XJHealthRecordsStore& store, const std::string& query,
                                                                         std::optional<double> latitude,
                                                                         std::optional<double> longitude, int64_t from,
                                                                         XJSearchResultsPageCompletion completion);
// Every search of the store not yet answered answers the user-cancelled error
// (before this completion runs).
void cancelInFlightSearchQueriesWithCompletion(const XJHealthRecordsStore& store, std::function<void(bool success, KQErrorRef)> completion);
// An unknown provider, or one of another batch, answers nil and a not-found error.
void fetchRemoteProviderWithExternalIDBatchIDCompletion(const XJHealthRecordsStore& store, const std::string& externalID,
                                                        const std::string& batchID,
                                                        std::function<void(XJClinicalProviderRef, KQErrorRef)> completion);
// A gateway no provider of the directory has answers nil without error.
void fetchRemoteGatewayWithExternalIDBatchIDCompletion(const XJHealthRecordsStore& store, const std::string& externalID,
                                                       const std::string& batchID,
                                                       std::function<void(XJClinicalGatewayRef, KQErrorRef)> completion);
// YES while the user has neither opted in nor declined the clinical data collection.
void _xj_shouldPromptForOptInClinicalDataCollection(const XJHealthRecordsStore& store, std::function<void(bool)> completion);
