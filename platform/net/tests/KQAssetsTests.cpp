/*
 * Drives asset queries, downloads, purges and server settings against state scripted through
 * KQAssetsTesting. A test seeds installed assets or publishes catalog ones, makes its calls, and
 * where completions are queued lets runUntilIdle or a semaphore wait run them before it checks
 * what they stored. Published assets show up in queries only after a catalog download for their
 * type, so that step comes first where a test needs them.
 */
#include "platform/net/KQAssets.h"

#include "platform/dispatch/KQSemaphore.h"
#include "platform/net/KQAssetsTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

constexpr const char* kType = "com.kq.test.Assets";
constexpr const char* kOther = "com.kq.test.Other";

class KQAssetsTests : public KQTestEnvironment {
protected:
    // Filters and return types go in before queryMetaDataSync, and results are read after it. The
    // checks are EXPECT because ASSERT returns without a value and would not compile in a function
    // that has one. Missing results become an empty vector, so the caller still gets something to
    // compare after a failed query.
    std::vector<std::shared_ptr<KQAsset>> query(const std::string& type,
                                                std::vector<std::pair<std::string, KQArray>> filters = {},
                                                int64_t returnTypes = KQAssetReturnAll) {
        auto q = KQAssetQuery::initWithType(type);
        for (const auto& [key, values] : filters) EXPECT_EQ(q->addKeyValueArray(key, values), 0);
        q->returnTypes(returnTypes);
        EXPECT_EQ(q->queryMetaDataSync(), 0);
        return q->results().value_or(std::vector<std::shared_ptr<KQAsset>>{});
    }
    static std::vector<std::string> ids(const std::vector<std::shared_ptr<KQAsset>>& assets) {
        std::vector<std::string> out;
        for (const auto& a : assets) out.push_back(a->assetId());
        return out;
    }
};

TEST_F(KQAssetsTests, QueriesAnswerInstalledAndCatalogAssetsByTypeAndAttribute) {
    KQAssetsTesting::seedInstalledAsset(kType, "a", {{"Device", "Watch1"}, {"Doc", "D1"}}, {{"x.txt", "x"}});
    KQAssetsTesting::seedInstalledAsset(kType, "b", {{"Device", KQArray{"Watch1", "Watch2"}}, {"Doc", "D2"}});
    KQAssetsTesting::seedInstalledAsset(kOther, "c", {{"Device", "Watch1"}});
    KQAssetsTesting::publishAsset(kType, "d", {{"Device", "Watch2"}, {"Doc", "D3"}});

    EXPECT_EQ(ids(query(kType)), (std::vector<std::string>{"a", "b"}));  // the catalog is not yet local
    // Asset b holds Watch1 as one item of its array, and that is enough to match. Asset c carries
    // Watch1 too but has another type.
    EXPECT_EQ(ids(query(kType, {{"Device", KQArray{"Watch1"}}})), (std::vector<std::string>{"a", "b"}));
    // Both filters must hold: a passes Device but has Doc D1, so only b is left.
    EXPECT_EQ(ids(query(kType, {{"Device", KQArray{"Watch1"}}, {"Doc", KQArray{"D2"}}})),
              (std::vector<std::string>{"b"}));

    int64_t result = -1;
    KQAssetQuery::startCatalogDownload(kType, {}, [&](int64_t r) { result = r; });
    runUntilIdle();
    EXPECT_EQ(result, 0);
    // Watch2 finds b through its array and d through its single value. d is known from the catalog
    // only, hence NotPresent and no local URL.
    auto all = query(kType, {{"Device", KQArray{"Watch2"}}});
    EXPECT_EQ(ids(all), (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(all[0]->state(), KQAssetStateInstalled);
    EXPECT_EQ(all[1]->state(), KQAssetStateNotPresent);
    EXPECT_FALSE(all[1]->getLocalUrl());
    EXPECT_EQ(ids(query(kType, {}, KQAssetReturnInstalledOnly)), (std::vector<std::string>{"a", "b"}));
    // One object per asset, so state is shared between queries.
    EXPECT_EQ(query(kType)[0].get(), query(kType)[0].get());

    auto a = query(kType)[0];
    ASSERT_TRUE(a->getLocalUrl());
    EXPECT_EQ(readFile(a->getLocalUrl()->path() + "/x.txt"), "x");

    // Bad filters and scripted failures.
    auto q = KQAssetQuery::initWithType(kType);
    EXPECT_NE(q->addKeyValueArray("", KQArray{"x"}), 0);
    EXPECT_NE(q->addKeyValueArray("Doc", KQArray{}), 0);
    // A Doc filter with a value is accepted in the queries above, so the non-zero answer here
    // comes from the script.
    KQAssetsTesting::failNextFilter();
    EXPECT_NE(q->addKeyValueArray("Doc", KQArray{"D1"}), 0);
    KQAssetsTesting::failNextQuery(7);
    EXPECT_EQ(q->queryMetaDataSync(), 7);
    EXPECT_FALSE(q->results());
}

TEST_F(KQAssetsTests, CatalogDownloadsAnswerAsScripted) {
    struct Case {
        bool published;
        // Two levels: an empty outer value leaves the download unscripted, an inner number is the
        // code to answer with, and an empty inner value means no answer at all.
        std::optional<std::optional<int64_t>> script;
        std::optional<int64_t> expected;  // none: never answered
    };
    // Unscripted, a published type answers 0 and a type with nothing published answers 18. The
    // last two cases script the code 3 and silence.
    for (const auto& c : {Case{true, std::nullopt, 0}, Case{false, std::nullopt, 18},
                          Case{true, std::optional<int64_t>(3), 3}, Case{true, std::optional<int64_t>(), std::nullopt}}) {
        // The cases share one test body, so the journal of the round before must go, or the check
        // for exactly one entry would fail from the second round on.
        KQAssetsTesting::reset();
        if (c.published) KQAssetsTesting::publishAsset(kType, "a", {});
        if (c.script) KQAssetsTesting::scriptNextCatalogDownload(*c.script);
        auto done = KQSemaphore::create(0);
        std::optional<int64_t> result;
        KQAssetDownloadOptions options;
        // 30 is well below the 90 waited for further down, yet the silent case still gets no
        // completion: this option alone brings no answer.
        options.timeoutIntervalForResource = 30;
        options.additionalServerParams = KQDictionary{{"DeviceName", "Watch1"}};
        KQAssetQuery::startCatalogDownload(kType, options, [&](int64_t r) {
            result = r;
            done->signal();
        });
        // The caller's own time-out is what ends an unanswered refresh.
        EXPECT_EQ(done->wait(90), c.expected.has_value());
        EXPECT_EQ(result, c.expected);
        auto entries = KQAssetsTesting::journal("catalog");
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].options.additionalServerParams->get("DeviceName").stringValue(), "Watch1");
    }
}

TEST_F(KQAssetsTests, DownloadsReportProgressAndStateAndPurgeOrCancelOnlyLocalCopies) {
    KQAssetsTesting::publishAsset(kType, "a", {{"Doc", "D1"}}, {{"ReleaseNotes.html", "notes"}});
    KQAssetsTesting::publishAsset(kType, "b", {{"Doc", "D2"}});
    KQAssetQuery::startCatalogDownload(kType, {}, nullptr);
    runUntilIdle();
    auto assets = query(kType);
    ASSERT_EQ(assets.size(), 2u);
    auto a = assets[0], b = assets[1];

    std::vector<KQAssetDownloadProgress> progress;
    a->attachProgressCallBack([&](const KQAssetDownloadProgress& p) { progress.push_back(p); });
    // Holding the download keeps the asset in the Downloading state while it is checked;
    // runUntilIdle would otherwise carry it through to the end.
    KQAssetsTesting::setHoldsDownloads(true);
    std::vector<int64_t> results;
    a->startDownload({}, [&](int64_t r) { results.push_back(r); });
    runUntilIdle();
    EXPECT_EQ(a->state(), KQAssetStateDownloading);
    EXPECT_EQ(KQAssetsTesting::heldDownloadCount(), 1u);
    KQAssetsTesting::releaseHeldDownloads();
    runUntilIdle();
    EXPECT_EQ(results, (std::vector<int64_t>{0}));
    EXPECT_EQ(a->state(), KQAssetStateInstalled);
    // One report covers the whole payload, the five bytes of "notes".
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0].totalWritten, 5);
    EXPECT_EQ(progress[0].totalExpected, 5);
    EXPECT_EQ(readFile(a->getLocalUrl()->path() + "/ReleaseNotes.html"), "notes");
    a->startDownload({}, [&](int64_t r) { results.push_back(r); });  // already there
    runUntilIdle();
    EXPECT_EQ(results.back(), 10);

    // Cancel ends the download without installing; cancelling again finds nothing.
    b->startDownload({}, [&](int64_t r) { results.push_back(r); });
    std::vector<int64_t> cancels;
    // Both cancels are issued before the queues run. The first ends the download and answers 0,
    // the second answers 3, and the download's own completion still runs, with
    // KQAssetResultCancelled.
    b->cancelDownload([&](int64_t r) { cancels.push_back(r); });
    b->cancelDownload([&](int64_t r) { cancels.push_back(r); });
    runUntilIdle();
    EXPECT_EQ(cancels, (std::vector<int64_t>{0, 3}));
    EXPECT_EQ(results.back(), KQAssetResultCancelled);
    EXPECT_EQ(b->state(), KQAssetStateNotPresent);

    // A failed download leaves nothing installed.
    KQAssetsTesting::setHoldsDownloads(false);
    KQAssetsTesting::failNextDownload(40);
    b->startDownload({}, [&](int64_t r) { results.push_back(r); });
    runUntilIdle();
    EXPECT_EQ(results.back(), 40);
    EXPECT_FALSE(b->getLocalUrl());

    // Purge removes the local copy; the catalog still lists it.
    const std::string folder = a->getLocalUrl()->path();
    std::vector<int64_t> purges;
    a->purge([&](int64_t r) { purges.push_back(r); });
    a->purge([&](int64_t r) { purges.push_back(r); });
    runUntilIdle();
    EXPECT_EQ(purges, (std::vector<int64_t>{0, 3}));
    EXPECT_FALSE(fileExists(folder));
    EXPECT_EQ(ids(query(kType)), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(a->state(), KQAssetStateNotPresent);
}

TEST_F(KQAssetsTests, ServerSettingsPersistAndTheCompanionPurgeKeepsOtherTypes) {
    KQAssetServer::setServerURL(kType, "https://assets.example/");
    KQAssetServer::setDefaultServerURL(kType, "https://assets.example/assets/");
    EXPECT_EQ(KQAssetServer::serverURL(kType), "https://assets.example/");
    EXPECT_EQ(KQAssetServer::defaultServerURL(kType), "https://assets.example/assets/");
    KQAssetServer::setServerURL(kType, std::nullopt);
    EXPECT_FALSE(KQAssetServer::serverURL(kType));
    EXPECT_EQ(KQAssetsTesting::journal("serverURL").size(), 2u);

    KQAssetsTesting::seedInstalledAsset(kType, "a", {});
    // A superseded copy is still a local copy, so the purge must take b as well as a.
    KQAssetsTesting::seedInstalledAsset(kType, "b", {}, {}, KQAssetStateInstalledSuperseded);
    KQAssetsTesting::seedInstalledAsset(kOther, "c", {});
    EXPECT_TRUE(KQCompanionAssetsManager::removeAllLocalAssets(kType));
    EXPECT_TRUE(query(kType).empty());
    EXPECT_EQ(ids(query(kOther)), (std::vector<std::string>{"c"}));
}

}  // namespace
