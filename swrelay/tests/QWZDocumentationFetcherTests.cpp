#include "swrelay/Daemon/QWZDocumentationFetcher.h"

#include "platform/device/KQDeviceAnswerNames.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/net/KQAssetsTesting.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/VXPairedWatchTest.h"
#include "platform/kits/softwareupdate/QWZDefines.h"

namespace {

constexpr const char* kType = QWZDocumentationAssetType;
constexpr const char* kWatchName = "Wrist66,12";

struct Result {
    std::string tag;
    std::shared_ptr<QWZDocumentation> documentation;
    KQErrorRef error;
    bool onCallbackQueue = false;
};

class QWZDocumentationFetcherTests : public VXPairedWatchTest {
protected:
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        registry->setProperty(watch, VXDevicePropertyDeviceNameString, kWatchName);
        fetcher = QWZDocumentationFetcher::init();
    }

    static std::shared_ptr<QWZDescriptor> descriptor(std::optional<std::string> documentationID) {
        auto d = QWZDescriptor::init();
        d->setDocumentationID(std::move(documentationID));
        return d;
    }
    static void publish(const std::string& id) {
        KQAssetsTesting::publishAsset(kType, "asset-" + id, {{"Device", kWatchName}, {"SWDocumentationID", id}},
                                      {{"Bundle.plist", "<plist/>"}});
    }
    QWZDocumentationCompletion collect(std::string tag) {
        return [this, tag](std::shared_ptr<QWZDocumentation> documentation, KQErrorRef error) {
            results.push_back({tag, documentation, error, KQQueue::current() == fetcher->callbackQueue()});
        };
    }
    void fetch(const std::string& tag, const std::string& id, bool localOnly) {
        fetcher->fetchDocumentationForDescriptorLocalOnlyCompletion(descriptor(id), localOnly, collect(tag));
    }
    static std::string text(const KQErrorRef& error) { return error ? error->localizedDescription() : std::string(); }

    std::shared_ptr<QWZDocumentationFetcher> fetcher;
    std::vector<Result> results;
};

TEST_F(QWZDocumentationFetcherTests, ConcurrentFetchesShareOneDownloadAndTheCacheAnswersAtOnce) {
    publish("DOC1");
    KQAssetsTesting::setHoldsDownloads(true);
    fetch("a", "DOC1", false);
    fetch("b", "DOC1", false);
    runUntilIdle();
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(KQAssetsTesting::journal("catalog").size(), 1u);
    EXPECT_EQ(KQAssetsTesting::journal("download").size(), 1u);
    const auto catalog = KQAssetsTesting::journal("catalog")[0].options;
    EXPECT_EQ(catalog.timeoutIntervalForResource, 30);
    EXPECT_EQ(*catalog.additionalServerParams,
              (KQDictionary{{"DeviceName", kWatchName}, {"SWDocumentationID", "DOC1"}}));
    const auto download = KQAssetsTesting::journal("download")[0].options;
    EXPECT_EQ(download.timeoutIntervalForResource, 120);
    EXPECT_TRUE(download.allowsCellularAccess);
    EXPECT_FALSE(download.discretionary);
    const auto query = KQAssetsTesting::journal("query")[0].filters;
    ASSERT_EQ(query.size(), 2u);
    EXPECT_EQ(query[0], (std::pair<std::string, KQArray>{"Device", KQArray{kWatchName}}));
    EXPECT_EQ(query[1], (std::pair<std::string, KQArray>{"SWDocumentationID", KQArray{"DOC1"}}));

    KQAssetsTesting::releaseHeldDownloads();
    runUntilIdle();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].tag, "a");
    EXPECT_EQ(results[1].tag, "b");
    ASSERT_TRUE(results[0].documentation);
    EXPECT_EQ(results[0].documentation, results[1].documentation);
    EXPECT_FALSE(results[0].error);
    EXPECT_TRUE(results[0].onCallbackQueue);
    EXPECT_TRUE(fileExists(results[0].documentation->documentationBundleURL()->path() + "/Bundle.plist"));
    EXPECT_TRUE(log().contains("Downloading com.orvane.Trunkset.WatchSoftwareUpdateDocumentation asset"));
    EXPECT_TRUE(log().contains("SWDocumentation progress:"));
    EXPECT_TRUE(log().contains("looking for documentation matching \nSWDocumentationID: DOC1 \nDevice: Wrist66,12 \n"));

    const size_t queries = KQAssetsTesting::journal("query").size();
    fetch("c", "DOC1", true);
    runUntilIdle();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[2].documentation, results[0].documentation);
    EXPECT_EQ(KQAssetsTesting::journal("query").size(), queries);
    EXPECT_EQ(KQAssetsTesting::journal("catalog").size(), 1u);
}

TEST_F(QWZDocumentationFetcherTests, ARemoteResultAlsoCompletesTheLocalWaiters) {
    publish("DOC1");
    KQAssetQuery::startCatalogDownload(kType, {}, nullptr);  // the asset is known locally, not installed
    runUntilIdle();
    KQAssetsTesting::setHoldsDownloads(true);
    KQAssetsTesting::scriptNextCatalogDownload(KQAssetResultNoMatch);
    fetch("remote", "DOC1", false);  // local stage fails at once, the remote one downloads
    runUntilIdle();
    fetch("local", "DOC1", true);  // its local stage waits on the same download
    runUntilIdle();
    EXPECT_TRUE(results.empty());
    KQAssetsTesting::releaseHeldDownloads();
    runUntilIdle();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].tag, "remote");
    EXPECT_EQ(results[1].tag, "local");
    EXPECT_TRUE(results[1].documentation);
    EXPECT_EQ(results[0].documentation, results[1].documentation);
    // The remote stage refreshes no catalog and sets no server without the gating property.
    EXPECT_EQ(KQAssetsTesting::journal("catalog").size(), 3u);
    EXPECT_TRUE(KQAssetsTesting::journal("defaultServerURL").empty());
}

TEST_F(QWZDocumentationFetcherTests, EachFailureOfTheLocalStageHasItsCode) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int64_t code;
        const char* text;
        double minimumSeconds = 0;
    };
    const Case cases[] = {
        {"no match", [] { KQAssetsTesting::scriptNextCatalogDownload(KQAssetResultNoMatch); }, 6,
         "No documentation asset found for documentationID DOC1"},
        {"catalog time-out code", [] { KQAssetsTesting::scriptNextCatalogDownload(KQAssetResultTimedOut); }, 5,
         "Documentation asset query failed"},
        {"catalog unanswered", [] { KQAssetsTesting::scriptNextCatalogDownload(std::nullopt); }, 5,
         "Documentation asset query failed", 90},
        {"filter", [] { publish("DOC1"); KQAssetsTesting::failNextFilter(); }, 5, "Failed to set deviceClass query filter"},
        {"query", [] { publish("DOC1"); KQAssetsTesting::failNextQuery(4); }, 5, "asset query failed"},
        {"no asset", [] { KQAssetsTesting::publishAsset(kType, "other", {{"Device", "Other"}}); }, 7,
         "Failed to find documentation asset"},
        {"download", [] { publish("DOC1"); KQAssetsTesting::failNextDownload(40); }, 7,
         "Documentation asset download failed"},
    };
    for (const auto& c : cases) {
        KQAssetsTesting::reset();
        fetcher = QWZDocumentationFetcher::init();
        results.clear();
        c.arrange();
        const double start = KQDate::now().timeIntervalSinceReferenceDate();
        fetch(c.name, "DOC1", true);
        runUntilQuiet();
        ASSERT_EQ(results.size(), 1u) << c.name;
        EXPECT_FALSE(results[0].documentation) << c.name;
        ASSERT_TRUE(results[0].error) << c.name;
        EXPECT_EQ(results[0].error->domain(), QWZErrorDomain) << c.name;
        EXPECT_EQ(results[0].error->code(), c.code) << c.name;
        EXPECT_EQ(text(results[0].error), c.text) << c.name;
        EXPECT_GE(KQDate::now().timeIntervalSinceReferenceDate() - start, c.minimumSeconds) << c.name;
        EXPECT_EQ(KQAssetsTesting::journal("defaultServerURL").size(), 0u) << c.name;  // local only: never remote
    }
}

TEST_F(QWZDocumentationFetcherTests, AnUnansweredCatalogRefreshEndsTheLocalStageAndTheRemoteStageRuns) {
    KQAssetsTesting::seedInstalledAsset(kType, "asset-DOC1", {{"Device", kWatchName}, {"SWDocumentationID", "DOC1"}});
    KQAssetsTesting::scriptNextCatalogDownload(std::nullopt);
    const double start = KQDate::now().timeIntervalSinceReferenceDate();
    fetch("a", "DOC1", false);
    runUntilQuiet();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].documentation);
    EXPECT_FALSE(results[0].error);
    EXPECT_GE(KQDate::now().timeIntervalSinceReferenceDate() - start, 90);
    EXPECT_TRUE(log().contains("found installed documentation asset"));
}

TEST_F(QWZDocumentationFetcherTests, TheServerOverrideNeedsTheGatingPropertyAndAnHttpsURL) {
    struct Case {
        bool gating;
        bool shouldOverride;
        const char* url;
        bool disableCustomer;
        std::optional<std::string> server;  // none: left alone
    };
    const Case cases[] = {
        {false, true, "https://docs.example.com/assets/", false, std::nullopt},
        {true, true, "https://docs.example.com/assets/", false, "https://docs.example.com/assets/"},
        {true, true, "http://docs.example.com/assets/", false, "https://assets.orvane.com/assets/"},
        {true, true, "https://user:pw@docs.example.com/", false, "https://assets.orvane.com/assets/"},
        {true, false, nullptr, false, "https://assets.orvane.com/assets/"},
        {true, false, nullptr, true, std::nullopt},
    };
    for (const auto& c : cases) {
        KQAssetsTesting::reset();
        KQDeviceTesting::setAnswer(KQDeviceAnswerAllowsAssetServerOverride, c.gating);
        KQPreferences::sharedInstance()->setValueForKey(QWZPreferencesDomain, QWZDisableCustomerDocAssetURLOverrideKey,
                                                        c.disableCustomer ? KQValue(true) : KQValue());
        fetcher = QWZDocumentationFetcher::init();
        results.clear();
        KQAssetsTesting::scriptNextCatalogDownload(KQAssetResultNoMatch);
        fetcher->fetchDocumentationForDescriptorLocalOnlyShouldOverrideURLOverrideURLCompletion(
            descriptor("DOC1"), false, c.shouldOverride,
            c.url ? KQURL::URLWithString(c.url) : std::nullopt, collect("a"));
        runUntilIdle();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].error->code(), 7);  // the remote stage ran and found nothing
        auto set = KQAssetsTesting::journal("defaultServerURL");
        if (!c.server) {
            EXPECT_TRUE(set.empty()) << c.url;
            continue;
        }
        ASSERT_EQ(set.size(), 1u) << c.url;
        EXPECT_EQ(set[0].url, c.server);
        EXPECT_EQ(KQAssetServer::defaultServerURL(kType), c.server);
        EXPECT_TRUE(log().contains("Overriding Trunkset URL for (com.orvane.Trunkset.WatchSoftwareUpdateDocumentation) to: " +
                                   *c.server));
    }
}

TEST_F(QWZDocumentationFetcherTests, WithoutAnActiveWatchTheWaitersFailAndTheNextFetchStartsAnew) {
    publish("DOC1");
    registry->setActiveDevice(std::nullopt);
    fetch("a", "DOC1", true);
    runUntilIdle();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].error->code(), 5);
    EXPECT_EQ(text(results[0].error), "Failed to query device property Device Name");
    EXPECT_TRUE(log().contains("Failed to query device property Device Class"));
    EXPECT_TRUE(KQAssetsTesting::journal("catalog").empty());

    registry->setActiveDevice(watch);
    fetch("b", "DOC1", true);
    runUntilIdle();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[1].documentation);
}

// The catalog refresh can hold the search for up to 90 s; this fetcher loses the watch
// just as it ends, so the query must look the watch up itself.
class WatchLosingFetcher : public QWZDocumentationFetcher {
public:
    explicit WatchLosingFetcher(std::function<void()> loseWatch) : loseWatch_(std::move(loseWatch)) {}
    std::optional<std::vector<std::shared_ptr<KQAsset>>> queryForDocAssetLocalOnlyError(
        const std::string& documentationID, bool localOnly, KQErrorRef* error) override {
        loseWatch_();
        return QWZDocumentationFetcher::queryForDocAssetLocalOnlyError(documentationID, localOnly, error);
    }

private:
    std::function<void()> loseWatch_;
};

TEST_F(QWZDocumentationFetcherTests, AWatchLostDuringTheCatalogRefreshEndsTheSearchWithTheQuerysError) {
    publish("DOC1");
    fetcher = std::make_shared<WatchLosingFetcher>([this] { registry->setActiveDevice(std::nullopt); });
    fetch("a", "DOC1", true);
    runUntilIdle();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].documentation);
    ASSERT_TRUE(results[0].error);
    EXPECT_EQ(results[0].error->code(), QWZErrorDocumentationUnavailable);
    EXPECT_EQ(text(results[0].error), "Failed to find documentation asset");
    auto underlying = results[0].error->underlyingError();
    ASSERT_TRUE(underlying);
    EXPECT_EQ(underlying->code(), QWZErrorAssetQueryFailed);
    EXPECT_EQ(text(underlying), "Failed to query device property Device Class");
    EXPECT_EQ(KQAssetsTesting::journal("catalog").size(), 1u);
    EXPECT_TRUE(KQAssetsTesting::journal("query").empty());
}

TEST_F(QWZDocumentationFetcherTests, ADescriptorWithoutDocumentationIDStartsNothing) {
    for (auto d : {descriptor(std::nullopt), std::shared_ptr<QWZDescriptor>()}) {
        fetcher->fetchDocumentationForDescriptorLocalOnlyCompletion(d, false, collect("none"));
    }
    runUntilIdle();
    ASSERT_EQ(results.size(), 2u);
    for (const auto& r : results) {
        EXPECT_EQ(r.error->code(), QWZErrorNoDocumentationAsset);
        EXPECT_TRUE(r.onCallbackQueue);
    }
    EXPECT_TRUE(KQAssetsTesting::journal().empty());
}

TEST_F(QWZDocumentationFetcherTests, PurgesTouchOnlyOtherDocumentation) {
    KQAssetsTesting::seedInstalledAsset(kType, "asset-DOC1", {{"Device", kWatchName}, {"SWDocumentationID", "DOC1"}});
    KQAssetsTesting::seedInstalledAsset(kType, "asset-DOC2", {{"SWDocumentationID", "DOC2"}},
                                        {}, KQAssetStateInstalledSuperseded);
    publish("DOC3");
    KQAssetQuery::startCatalogDownload(kType, {}, nullptr);
    runUntilIdle();
    KQAssetsTesting::setHoldsDownloads(true);
    auto q = KQAssetQuery::initWithType(kType);
    q->addKeyValueArray("SWDocumentationID", KQArray{"DOC3"});
    q->queryMetaDataSync();
    q->results()->at(0)->startDownload({}, nullptr);
    fetch("warm", "DOC1", true);
    runUntilIdle();
    ASSERT_TRUE(fetcher->cachedDocumentation());

    // Keeping DOC1: its asset and the cache stay.
    bool done = false;
    fetcher->purgeAssetsNotMatchingDescriptorCompletion(descriptor("DOC1"), [&] { done = true; });
    runUntilIdle();
    EXPECT_TRUE(done);
    auto purged = [] {
        std::vector<std::string> ids;
        for (const auto& e : KQAssetsTesting::journal())
            if (e.kind == "purge" || e.kind == "cancel") ids.push_back(e.kind + " " + e.assetId);
        return ids;
    };
    EXPECT_EQ(purged(), (std::vector<std::string>{"purge asset-DOC2", "cancel asset-DOC3"}));
    EXPECT_TRUE(fetcher->cachedDocumentation());
    EXPECT_TRUE(log().contains("Asset purge result: Purge Success"));
    EXPECT_TRUE(log().contains("Asset download cancel result: Cancel Success"));

    // Nil: everything goes, the cache too.
    fetcher->purgeAssetsNotMatchingDescriptorCompletion(nullptr, nullptr);
    runUntilIdle();
    EXPECT_EQ(purged().back(), "purge asset-DOC1");
    EXPECT_FALSE(fetcher->cachedDocumentation());
    EXPECT_FALSE(fetcher->cachedDocumentationID());
}

}  // namespace
