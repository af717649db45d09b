// The provider directory: search by name and by position with paging,
// cancellation of running searches, provider and gateway fetches, and the
// opt-in question after a new account.

#include <gtest/gtest.h>

#include "platform/net/KQURLSession.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJProviderDirectoryTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

namespace D = XJProviderDirectoryTesting;

// Seeds a directory with providers and gateways, then queries it through the free functions that
// take a health records store. Searches are started first and the queue or clock is run
// afterwards, which lets a test have several in flight at once and check which of them an injected
// failure or a cancellation reaches. Seeding, latency and failures go through the testing
// namespace. The opt-in question is separate: it depends on a preference written through the
// health store.
class XJProviderDirectoryTest : public KQTestEnvironment {
protected:
    struct Answer {
        XJClinicalProviderSearchResultsPageRef page;
        KQErrorRef error;
        // Counts completions, so that a search answering twice is told apart from one answering
        // once.
        int calls = 0;
    };
    // The completion holds its own reference to the answer, so it can still be written safely
    // whenever the search finishes, even if the test has let go of it.
    std::shared_ptr<Answer> search(const std::string& query, std::optional<double> lat, std::optional<double> lon, int64_t from) {
        auto answer = std::make_shared<Answer>();
        fetchRemoteSearchResultsPageForQueryLatitudeLongitudeFromCompletion(*records, query, lat, lon, from, [answer](auto page, auto error) {
            answer->page = page;
            answer->error = error;
            ++answer->calls;
        });
        return answer;
    }
    static std::vector<std::string> titles(const XJClinicalProviderSearchResultsPageRef& page) {
        std::vector<std::string> out;
        for (const auto& r : page->searchResults()) out.push_back(r->title());
        return out;
    }
    std::shared_ptr<XJHealthStore> store = XJHealthStore::init();
    std::shared_ptr<XJHealthRecordsStore> records = XJHealthRecordsStore::initWithHealthStore(store);
};

TEST_F(XJProviderDirectoryTest, QueriesMatchEveryWordAndTheEmptyQueryNeedsAPositionForTheNearbyList) {
    // The providers are chosen to be told apart: two close together, one far off and one without a
    // position. The last two must be missing from the nearby list.
    D::seedProvider({D::provider("p1", "Cedar Clinic", {}, 45.50, -122.60)});
    D::seedProvider({D::provider("p2", "cedar hills Hospital", {}, 45.52, -122.60), "batch-2", false});
    D::seedProvider({D::provider("p3", "Far Away Clinic", {}, 40.0, -100.0)});
    D::seedProvider({D::provider("p4", "No Position Clinic")});
    struct Case {
        std::string query;
        std::optional<double> lat, lon;
        std::vector<std::string> titles;
    };
    // The words of a query may stand in any order but must all match, so "CLINIC cedar" leaves out
    // the hospital. For the nearby list, 45.519 is 0.001 degrees from the hospital and 0.019 from
    // the clinic, which puts the hospital first. An empty query without a position gives an empty
    // page, not an error.
    const Case cases[] = {
        {"cedar", {}, {}, {"Cedar Clinic", "cedar hills Hospital"}},
        {"CLINIC cedar", {}, {}, {"Cedar Clinic"}},
        {"", 45.51, -122.60, {"Cedar Clinic", "cedar hills Hospital"}},
        {"", 45.519, -122.60, {"cedar hills Hospital", "Cedar Clinic"}},
        {"", {}, {}, {}},
        {"zzz", {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        auto answer = search(c.query, c.lat, c.lon, 0);
        runUntilIdle();
        ASSERT_EQ(answer->calls, 1);
        ASSERT_TRUE(answer->page);
        EXPECT_EQ(titles(answer->page), c.titles);
        // All matches fit on one page, and 0 says that nothing follows.
        EXPECT_EQ(answer->page->nextFrom(), 0);
    }
    auto hills = search("hills", {}, {}, 0);
    runUntilIdle();
    // Batch and support flag are set per seeding, and the search result has to carry them along.
    EXPECT_EQ(hills->page->searchResults().at(0)->batchID(), "batch-2");
    EXPECT_FALSE(hills->page->searchResults().at(0)->isSupported());
    EXPECT_EQ(hills->page->searchResults().at(0)->locality(), "Springfield");
}

TEST_F(XJProviderDirectoryTest, NamesMatchAndSortByTheRulesOfTheUsersLanguage) {
    // The escapes are the UTF-8 bytes of the accented letters. A hex escape takes in every hex
    // digit after it, so a title with a letter from a to f right after the accent needs its
    // literal split there.
    for (const char* title : {"Zoo Clinic", "\xC3\x89glise Clinic", "\xC3\x84rztehaus Clinic", "eddy clinic"})
        D::seedProvider({D::provider(title, title)});
    struct Case {
        std::string query;
        std::vector<std::string> titles;
    };
    // Comparing bytes would give Zoo, eddy, and then the accented names, since lower case comes
    // after upper case and the accents after both. The expected order instead ignores case and
    // accents at first, so "eddy" precedes "Église" because d comes before g.
    const Case cases[] = {
        {"clinic", {"\xC3\x84rztehaus Clinic", "eddy clinic", "\xC3\x89glise Clinic", "Zoo Clinic"}},  // Ä with the a's, É with the e's
        {"\xC3\x89GLISE", {"\xC3\x89glise Clinic"}},                                                    // ÉGLISE finds Église
        {"\xC3\xA4rztehaus", {"\xC3\x84rztehaus Clinic"}},
    };
    for (const auto& c : cases) {
        auto answer = search(c.query, {}, {}, 0);
        runUntilIdle();
        ASSERT_TRUE(answer->page) << c.query;
        EXPECT_EQ(titles(answer->page), c.titles) << c.query;
    }
}

TEST_F(XJProviderDirectoryTest, PagesOfTheSetSizeCarryTheNextOffsetUntilTheLastGivesZero) {
    // The 23 titles run from "Clinic A" to "Clinic W", enough for two full pages of 10 and a rest
    // of 3.
    for (int i = 0; i < 23; ++i) D::seedProvider({D::provider("p" + std::to_string(i), "Clinic " + std::string(1, char('A' + i)))});
    std::vector<int64_t> nexts;
    std::vector<size_t> sizes;
    int64_t from = 0;
    // Offset 0 is both the start and the sign of the end, so the test for it comes after the first
    // search: 0, 10, 20, then 0 stops the loop.
    do {
        auto answer = search("clinic", {}, {}, from);
        runUntilIdle();
        nexts.push_back(answer->page->nextFrom());
        sizes.push_back(answer->page->searchResults().size());
        from = answer->page->nextFrom();
    } while (from > 0);
    EXPECT_EQ(nexts, (std::vector<int64_t>{10, 20, 0}));
    EXPECT_EQ(sizes, (std::vector<size_t>{10, 10, 3}));
    // A negative offset is refused with an error and no page, not treated as 0.
    auto negative = search("clinic", {}, {}, -1);
    runUntilIdle();
    EXPECT_FALSE(negative->page);
    ASSERT_TRUE(negative->error);
}

TEST_F(XJProviderDirectoryTest, InjectedURLErrorsAnswerWithoutAPageOnce) {
    D::seedProvider({D::provider("p1", "Cedar Clinic")});
    for (int64_t code : {KQURLErrorNotConnectedToInternet, int64_t(-1003)}) {
        // One failure is armed and two searches start before the queue runs; the first must use it
        // up and the second must get its page.
        D::failNextSearch(KQError::make(KQURLErrorDomain, code));
        auto failed = search("cedar", {}, {}, 0);
        auto next = search("cedar", {}, {}, 0);
        runUntilIdle();
        EXPECT_FALSE(failed->page);
        ASSERT_TRUE(failed->error);
        // The injected code reaches the caller unchanged.
        EXPECT_EQ(failed->error->code(), code);
        EXPECT_TRUE(next->page);
    }
}

TEST_F(XJProviderDirectoryTest, CancellingAnswersEveryHeldSearchWithTheUserCancelledErrorOnceAndLaterOnesRun) {
    D::seedProvider({D::provider("p1", "Cedar Clinic")});
    // With a latency of one virtual second, the searches below are still waiting when the
    // cancellation is asked for.
    D::setSearchLatency(1);
    auto first = search("ce", {}, {}, 0), second = search("ced", {}, {}, 0);
    bool cancelled = false;
    cancelInFlightSearchQueriesWithCompletion(*records, [&](bool success, KQErrorRef error) {
        cancelled = success && !error;
        EXPECT_EQ(first->calls, 1) << "the stopped searches answer first";
    });
    // Started after the cancellation was requested but before the queue has run, so it checks that
    // only searches already held are stopped.
    auto third = search("cedar", {}, {}, 0);
    advance(2);
    EXPECT_TRUE(cancelled);
    for (const auto& answer : {first, second}) {
        // The clock has gone past the latency, so a stopped search that still delivered its result
        // would show a second call here.
        EXPECT_EQ(answer->calls, 1);
        EXPECT_FALSE(answer->page);
        EXPECT_TRUE(xj_isUserCancelledError(answer->error));
    }
    EXPECT_EQ(third->calls, 1);
    EXPECT_EQ(titles(third->page), std::vector<std::string>{"Cedar Clinic"});
    // An error from the URL domain with this code does not count as the user's cancellation, so
    // the two kinds stay distinguishable to callers.
    EXPECT_FALSE(xj_isUserCancelledError(KQError::make(KQURLErrorDomain, -999)));
}

TEST_F(XJProviderDirectoryTest, ProviderAndGatewayFetchesByExternalIDAndBatch) {
    auto gateway = XJHealthRecordsStoreTesting::gateway("g1");
    D::seedProvider({D::provider("p1", "Cedar Clinic", {gateway}), "b1"});
    XJClinicalProviderRef provider;
    KQErrorRef providerError, otherBatchError, gatewayError;
    XJClinicalGatewayRef foundGateway, unknownGateway;
    fetchRemoteProviderWithExternalIDBatchIDCompletion(*records, "p1", "b1", [&](auto p, auto e) { provider = p, providerError = e; });
    // The external ID exists, but only in batch "b1"; ID and batch must both fit, otherwise the
    // answer is a not-found error.
    fetchRemoteProviderWithExternalIDBatchIDCompletion(*records, "p1", "b2", [&](auto, auto e) { otherBatchError = e; });
    fetchRemoteGatewayWithExternalIDBatchIDCompletion(*records, "g1", "b1", [&](auto g, auto) { foundGateway = g; });
    // Unlike a provider, a gateway that is not known gives no error, so a caller has to check the
    // gateway itself.
    fetchRemoteGatewayWithExternalIDBatchIDCompletion(*records, "nope", "b1", [&](auto g, auto e) { unknownGateway = g, gatewayError = e; });
    runUntilIdle();
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider->gateways().size(), 1u);
    EXPECT_FALSE(providerError);
    ASSERT_TRUE(otherBatchError);
    EXPECT_EQ(otherBatchError->code(), XJHealthRecordsErrorNotFound);
    EXPECT_EQ(foundGateway, gateway);
    EXPECT_FALSE(unknownGateway);
    EXPECT_FALSE(gatewayError) << "an unknown gateway is nil without error";
    // Both provider fetches count, the failed one included, and the two gateway fetches do not.
    EXPECT_EQ(D::providerFetchCount(), 2);
}

TEST_F(XJProviderDirectoryTest, TheOptInIsOfferedUntilTheUserHasOptedInOrDeclined) {
    // The rows share one store and nothing is cleared between them, so the row for the unset
    // preference has to come first.
    for (auto [value, prompt] : {std::pair{KQValue(), true}, {KQValue(int64_t(1)), false}, {KQValue(int64_t(-1)), false}}) {
        // A nil value means the preference is left unwritten, not written as nil.
        if (!value.isNil()) store->setDaemonPreferenceValueForKeyCompletion(value, kXJSettingsUserDefaultClinicalDataCollectionOptInKey, nullptr);
        runUntilIdle();
        // An optional keeps a missing answer apart from false; without it the last two rows would
        // pass even if the completion did not run.
        std::optional<bool> answer;
        _xj_shouldPromptForOptInClinicalDataCollection(*records, [&](bool p) { answer = p; });
        runUntilIdle();
        EXPECT_EQ(answer, prompt);
    }
}

}  // namespace
