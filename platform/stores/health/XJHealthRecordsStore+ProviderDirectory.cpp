/*
 * Answers provider searches and provider and gateway fetches from an in-memory directory that
 * tests and fixtures fill. A search computes its page at once under the directory's mutex, files
 * its completion as pending and queues an answer that carries only an ID. Cancelling empties the
 * pending list, so whichever of answer and cancellation gets there first takes the completion.
 * Completions run on the store's queue with the mutex released, which lets them start another
 * search. Scripted errors are used up by the next matching request.
 */
#include "platform/stores/health/XJHealthRecordsStore+ProviderDirectory.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "platform/core/KQShared.h"
#include "platform/core/KQString.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJMakeObject.h"
#include "platform/stores/health/XJProviderDirectoryTesting.h"

KQ_REGISTER_CLASS(XJClinicalProviderSearchResultsPage)

namespace {

// A search is unanswered as long as its entry is in the directory's pending list. The completion
// lives here rather than in the queued answer, so that a cancellation can take it away.
struct PendingSearch {
    uint64_t id = 0;
    XJSearchResultsPageCompletion completion;
    KQQueueRef queue;
};

// One directory serves all stores of the process. The mutex guards every other field, and no
// completion may be called while it is held.
struct Directory {
    std::mutex mutex;
    std::vector<XJProviderDirectoryTesting::Entry> entries;
    double latency = 0;
    // Each error is good for one request: the matching fetch swaps it for null as it reads it.
    KQErrorRef nextSearchError, nextProviderError, nextGatewayError;
    std::vector<XJProviderDirectoryTesting::SearchRequest> requests;
    std::vector<PendingSearch> pending;
    // Keeps counting across reset, so a late answer from before a reset cannot match a search
    // started after it.
    uint64_t nextID = 1;
    int64_t providerFetches = 0;
};

// The directory is never freed, so answers still queued while the process exits do not touch a
// destroyed object. The reset hook is added on first use, inside the static's initializer, and so
// just once.
Directory& directory() {
    static Directory* d = [] {
        auto* made = new Directory();
        kq::detail::addTestResetHook([] { XJProviderDirectoryTesting::reset(); });
        return made;
    }();
    return *d;
}

KQErrorRef notFound(const std::string& description) {
    return KQError::make(XJHealthRecordsErrorDomain, XJHealthRecordsErrorNotFound, {{KQLocalizedDescriptionKey, KQValue(description)}});
}

// Great-circle distance by the haversine formula, from degrees to metres on a sphere. One degree
// of latitude gives 6,371,000 × π / 180, about 111,195 m.
double distanceMeters(double lat1, double lon1, double lat2, double lon2) {
    constexpr double kEarthRadius = 6'371'000, kRadians = M_PI / 180;
    const double dLat = (lat2 - lat1) * kRadians, dLon = (lon2 - lon1) * kRadians;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1 * kRadians) * std::cos(lat2 * kRadians) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can push the root slightly above 1 for points on opposite sides of the globe;
    // without the cap asin would return NaN.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(a)));
}

// A missing key gives no value instead of an empty string, so the search result can tell the two
// apart.
std::optional<std::string> addressPart(const XJClinicalProvider& provider, const char* key) {
    auto found = provider.address().find(key);
    if (found == provider.address().end()) return std::nullopt;
    return found->second;
}

// The batch ID and the supported flag belong to the directory entry, the rest to the provider. A
// caller needs the external ID and the batch ID together to fetch the full provider later.
XJClinicalProviderSearchResultRef resultForEntry(const XJProviderDirectoryTesting::Entry& entry) {
    const auto& provider = *entry.provider;
    return XJClinicalProviderSearchResult::resultWithFields({
        .externalID = provider.externalID(),
        .batchID = entry.batchID,
        .title = provider.title(),
        .subtitle = provider.subtitle(),
        .locality = addressPart(provider, XJClinicalProviderAddressLocalityKey),
        .region = addressPart(provider, XJClinicalProviderAddressAdministrativeAreaKey),
        .supported = entry.supported,
        .multiple = provider.hasMultipleLocations(),
        .brand = provider.brand(),
    });
}

// Works in two modes. An empty query lists the providers within the nearby radius, closest first,
// and finds nothing unless both coordinates are given. Any other query matches titles and ignores
// the coordinates.
std::vector<XJProviderDirectoryTesting::Entry> matching(const std::vector<XJProviderDirectoryTesting::Entry>& entries, const std::string& query,
                                                        std::optional<double> latitude, std::optional<double> longitude) {
    std::vector<XJProviderDirectoryTesting::Entry> found;
    if (query.empty()) {
        if (!latitude || !longitude) return found;
        std::vector<std::pair<double, XJProviderDirectoryTesting::Entry>> near;
        for (const auto& entry : entries) {
            const auto& p = *entry.provider;
            if (!p.latitude() || !p.longitude()) continue;
            const double d = distanceMeters(*latitude, *longitude, *p.latitude(), *p.longitude());
            if (d <= XJClinicalProviderNearbyRadiusMeters) near.emplace_back(d, entry);
        }
        // Compares the distances alone, as entries have no order of their own; being stable, the
        // sort leaves equally distant providers in the order they were seeded.
        std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [d, entry] : near) found.push_back(std::move(entry));
        return found;
    }
    // Words between any white space a keyboard types (an ideographic space between words too).
    const std::vector<std::string> words = KQSplitAtWhiteSpace(KQLocalizedLowercaseString(query));
    for (const auto& entry : entries) {
        const std::string title = KQLocalizedLowercaseString(entry.provider->title());
        // Every word must occur in the title, in any order: "clinic cedar" finds "Cedar Clinic".
        // Both sides were lowercased first, so case does not matter.
        if (std::ranges::all_of(words, [&](const std::string& w) { return KQString::contains(title, w); })) found.push_back(entry);
    }
    // Paging relies on this order: each page repeats the whole search and cuts out its range by
    // offset, so the same entries must come out in the same order every time.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return KQLocalizedCaseInsensitiveCompare(a.provider->title(), b.provider->title()) < 0;
    });
    return found;
}

// Takes the pending search out of the list; false when it was answered already (cancelled).
bool takePending(uint64_t id, XJSearchResultsPageCompletion& completion) {
    auto& d = directory();
    // Finding and erasing happen under one lock, so an answer and a cancellation cannot both
    // obtain the same completion.
    std::lock_guard lock(d.mutex);
    auto it = std::ranges::find_if(d.pending, [id](const PendingSearch& p) { return p.id == id; });
    if (it == d.pending.end()) return false;
    // The completion is handed out, not called here: it may start a new search, which would lock
    // this non-recursive mutex again.
    completion = std::move(it->completion);
    d.pending.erase(it);
    return true;
}

}  // namespace

XJClinicalProviderSearchResultsPageRef XJClinicalProviderSearchResultsPage::initWithSearchResultsFromNextFromSize(
    std::vector<XJClinicalProviderSearchResultRef> results, int64_t from, int64_t nextFrom, int64_t size) {
    auto page = XJMakeObject<XJClinicalProviderSearchResultsPage>();
    page->results_ = std::move(results);
    page->from_ = from;
    page->nextFrom_ = nextFrom;
    page->size_ = size;
    return page;
}

// Recognizes the error that a cancelled search is answered with. Domain and code must both match,
// since another domain may use the same number; a null error is no cancellation.
bool xj_isUserCancelledError(const KQErrorRef& error) {
    return error && error->domain() == KQBaseErrorDomain && error->code() == XJUserCancelledErrorCode;
}

// The result is settled during the call and only its delivery waits, so providers seeded during
// the latency do not show up in it. Failures take the same delayed path as pages.
void fetchRemoteSearchResultsPageForQueryLatitudeLongitudeFromCompletion(const XJHealthRecordsStore& store, const std::string& query,
                                                                         std::optional<double> latitude,
                                                                         std::optional<double> longitude, int64_t from,
                                                                         XJSearchResultsPageCompletion completion) {
    auto& d = directory();
    XJClinicalProviderSearchResultsPageRef page;
    KQErrorRef failure;
    double latency = 0;
    uint64_t id = 0;
    {
        std::lock_guard lock(d.mutex);
        // Logged before any check, so that failed and refused searches appear in the list of
        // requests too.
        d.requests.push_back({query, latitude, longitude, from});
        // The scripted error is taken first: it wins over a negative offset and is used up even
        // then.
        failure = std::exchange(d.nextSearchError, nullptr);
        latency = d.latency;
        if (!failure && from < 0) {
            failure = KQError::make(XJErrorDomain, XJErrorCodeInvalidArgument,
                                    {{KQLocalizedDescriptionKey, KQValue(std::string("A search offset cannot be negative"))}});
        }
        if (!failure) {
            const auto found = matching(d.entries, query, latitude, longitude);
            std::vector<XJClinicalProviderSearchResultRef> results;
            // The cast relies on the check above, as a negative offset would wrap to a huge one.
            // An offset past the last match gives an empty page: end is then found.size(), below
            // start, and the loop does not run.
            const auto start = static_cast<size_t>(from);
            const size_t end = std::min(found.size(), start + static_cast<size_t>(XJClinicalProviderSearchPageSize));
            for (size_t i = start; i < end; ++i) results.push_back(resultForEntry(found[i]));
            // Zero means that no page follows. With a page size of 10 and 25 matches, offset 0
            // gives next 10, while offset 20 ends at 25 and gives 0.
            const int64_t next = end < found.size() ? static_cast<int64_t>(end) : 0;
            page = XJClinicalProviderSearchResultsPage::initWithSearchResultsFromNextFromSize(std::move(results), from, next,
                                                                                              XJClinicalProviderSearchPageSize);
        }
        id = d.nextID++;
        // The search must be pending before its answer is queued; otherwise the answer could run
        // first, find nothing and leave the completion uncalled.
        d.pending.push_back({id, std::move(completion), store.queue()});
    }
    auto answer = [id, page, failure] {
        XJSearchResultsPageCompletion done;
        // After a cancellation or a reset the ID is gone and the answer does nothing. A search
        // without a completion is still taken off the list.
        if (takePending(id, done) && done) done(failure ? nullptr : page, failure);
    };
    if (latency > 0) store.queue()->after(latency, answer);
    else store.queue()->async(answer);
}

void cancelInFlightSearchQueriesWithCompletion(const XJHealthRecordsStore& store, std::function<void(bool, KQErrorRef)> completion) {
    std::vector<PendingSearch> stopped;
    {
        auto& d = directory();
        std::lock_guard lock(d.mutex);
        // The swap takes all pending searches in one step. Their queued answers still run later,
        // but no longer find their IDs.
        stopped.swap(d.pending);
    }
    store.queue()->async([stopped = std::move(stopped), completion = std::move(completion)] {
        const auto cancelled = KQError::make(KQBaseErrorDomain, XJUserCancelledErrorCode,
                                             {{KQLocalizedDescriptionKey, KQValue(std::string("The search was cancelled"))}});
        // The stopped searches hear of the cancellation before the caller does. The caller gets
        // true even when nothing was pending.
        for (const auto& search : stopped) {
            if (search.completion) search.completion(nullptr, cancelled);
        }
        if (completion) completion(true, nullptr);
    });
}

// Matches external ID and batch ID together; of several such entries the one seeded last wins,
// because the loop does not stop at a match. The search latency does not apply, and cancelling
// searches does not affect this fetch.
void fetchRemoteProviderWithExternalIDBatchIDCompletion(const XJHealthRecordsStore& store, const std::string& externalID,
                                                        const std::string& batchID,
                                                        std::function<void(XJClinicalProviderRef, KQErrorRef)> completion) {
    XJClinicalProviderRef found;
    KQErrorRef failure;
    {
        auto& d = directory();
        std::lock_guard lock(d.mutex);
        ++d.providerFetches;
        failure = std::exchange(d.nextProviderError, nullptr);
        if (!failure) {
            for (const auto& entry : d.entries) {
                if (entry.provider->externalID() == externalID && entry.batchID == batchID) found = entry.provider;
            }
            if (!found) failure = notFound("No provider of that external ID in that batch");
        }
    }
    store.queue()->async([found, failure, completion = std::move(completion)] {
        if (completion) completion(failure ? nullptr : found, failure);
    });
}

// Looks through the gateways of every provider in the batch, so the caller need not know which
// provider owns the gateway. Null gateways are passed over, and a scripted error skips the lookup.
void fetchRemoteGatewayWithExternalIDBatchIDCompletion(const XJHealthRecordsStore& store, const std::string& externalID,
                                                       const std::string& batchID,
                                                       std::function<void(XJClinicalGatewayRef, KQErrorRef)> completion) {
    XJClinicalGatewayRef found;
    KQErrorRef failure;
    {
        auto& d = directory();
        std::lock_guard lock(d.mutex);
        failure = std::exchange(d.nextGatewayError, nullptr);
        for (const auto& entry : d.entries) {
            if (failure || entry.batchID != batchID) continue;
            for (const auto& gateway : entry.provider->gateways()) {
                if (gateway && gateway->externalID() == externalID) found = gateway;
            }
        }
    }
    store.queue()->async([found, failure, completion = std::move(completion)] {
        if (completion) completion(failure ? nullptr : found, failure);
    });
}

// Both 1 and -1 count as a choice already made, so they suppress the prompt, while a stored 0
// brings it up.
void _xj_shouldPromptForOptInClinicalDataCollection(const XJHealthRecordsStore& store, std::function<void(bool)> completion) {
    store.healthStore()->fetchDaemonPreferenceForKeyCompletion(
        kXJSettingsUserDefaultClinicalDataCollectionOptInKey, [queue = store.queue(), completion = std::move(completion)](KQValue value, KQErrorRef error) {
            // An unreadable preference offers nothing rather than asking again.
            const bool prompt = !error && value.integerValue() != 1 && value.integerValue() != -1;
            // Moves the reply to the store's queue, whichever queue the preference arrives on. The
            // queue was captured by value because the store is only a reference and may be gone by
            // then.
            queue->async([prompt, completion] {
                if (completion) completion(prompt);
            });
        });
}

namespace XJProviderDirectoryTesting {

// The provider must not be null, as searches and fetches dereference it unchecked. Duplicates are
// kept: a search lists both.
void seedProvider(Entry entry) {
    auto& d = directory();
    std::lock_guard lock(d.mutex);
    d.entries.push_back(std::move(entry));
}

// Applies to searches started afterwards, as each one reads the value when it begins. Zero or less
// queues the answer without delay.
void setSearchLatency(double seconds) {
    auto& d = directory();
    std::lock_guard lock(d.mutex);
    d.latency = seconds;
}

// Waits until a search uses it up; a second call before that replaces the first error, and null
// withdraws it.
void failNextSearch(KQErrorRef error) {
    auto& d = directory();
    std::lock_guard lock(d.mutex);
    d.nextSearchError = std::move(error);
}

void failNextProviderFetch(KQErrorRef error) {
    auto& d = directory();
    std::lock_guard lock(d.mutex);
    d.nextProviderError = std::move(error);
}

void failNextGatewayFetch(KQErrorRef error) {
    auto& d = directory();
    std::lock_guard lock(d.mutex);
    d.nextGatewayError = std::move(error);
}

// Returns a copy made under the lock, so the caller can walk through it while further searches are
// logged.
std::vector<SearchRequest> searchRequests() {
    auto& d = directory();
    std::lock_guard lock(d.mutex);
    return d.requests;
}

// Counts fetches as they are requested, including those that fail or find nothing.
int64_t providerFetchCount() {
    auto& d = directory();
    std::lock_guard lock(d.mutex);
    return d.providerFetches;
}

// Only builds the provider; it becomes findable once passed to seedProvider. The address is fixed,
// so its search results always carry a locality and a region.
XJClinicalProviderRef provider(const std::string& externalID, const std::string& title, std::vector<XJClinicalGatewayRef> gateways,
                               std::optional<double> latitude, std::optional<double> longitude) {
    XJClinicalProvider::Fields fields;
    fields.externalID = externalID;
    fields.title = title;
    fields.latitude = latitude;
    fields.longitude = longitude;
    fields.address = {{XJClinicalProviderAddressLocalityKey, "Springfield"}, {XJClinicalProviderAddressAdministrativeAreaKey, "OR"}};
    fields.brand = XJClinicalBrand::brandWithExternalIDTitle("brand-" + externalID, title);
    fields.gateways = std::move(gateways);
    return XJClinicalProvider::providerWithFields(std::move(fields));
}

// Pending searches are dropped without calling their completions, and answers already queued for
// them find nothing to take.
void reset() {
    auto& d = directory();
    std::lock_guard lock(d.mutex);
    d.entries.clear();
    d.latency = 0;
    d.nextSearchError = d.nextProviderError = d.nextGatewayError = nullptr;
    d.requests.clear();
    d.pending.clear();
    d.providerFetches = 0;
}

}  // namespace XJProviderDirectoryTesting
