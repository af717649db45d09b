// The source-app icon cache on the virtual clock (memory, disk with its
// 15-day list, shared downloads, failed downloads) and the formatting
// manager's icon choice.

#include <gtest/gtest.h>

#include "fitness/workout-model/QYIconCache.h"
#include "fitness/workout-model/QYWorkoutDisplayContext.h"
#include "fitness/workout-model/QYWorkoutFormattingManager.h"
#include "platform/core/KQFormat.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/kits/healthinterface/XJHealthInterfaceTesting.h"
#include "platform/kits/storeservices/KQStoreLookup.h"
#include "platform/plist/KQPlist.h"
#include "platform/security/KQCrypto.h"
#include "platform/stores/health/XJSource.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/KQTestWatchAppRegistry.h"
#include "platform/testing/VeskaTestIconServer.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

// A 1 × 1 PNG.
const char kPixelPNG[] = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=";

// Each test begins with empty icon caches and scripts the store through its testing hooks.
// Requests are started first, then settle() runs the virtual clock until their answers have
// arrived.
class IconCacheTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // The cache is reached through static calls, so an icon left by one test would answer a
        // request in the next.
        QYIconCacheTesting::reset();
        KQFileManager::defaultManager()->createDirectoryAtPath(KQUserCachesDirectory(), true, {});
    }
    static std::vector<uint8_t> png() { return *KQCrypto::base64Decode(kPixelPNG); }
    // The store holds `bundleID` with a square and a round image at `url`.
    static void stock(const std::string& bundleID, const std::string& url) {
        // Both addresses serve the same PNG. A test can tell which artwork was chosen by the
        // address loaded, not by the image it receives.
        KQDictionary square, round, item;
        square.set("url", url + "/square");
        square.set("width", 80);
        round.set("url", url + "/round");
        round.set("width", 80);
        round.set("circular", true);
        KQArray artwork;
        artwork.add(square);
        artwork.add(round);
        item.set("bundleId", bundleID);
        item.set("artwork", artwork);
        KQStoreLookupTesting::setItemsForBundleIdentifier(bundleID, {item});
        XJHealthInterfaceTesting::setAppImageDataForURL(url + "/square", png());
        XJHealthInterfaceTesting::setAppImageDataForURL(url + "/round", png());
    }
    // The default width of 40 appears in cache IDs as 40.00.
    static std::shared_ptr<QYIconParameters> parameters(const std::string& bundleID, bool watch, double width = 40) {
        auto p = QYIconParameters::init();
        p->setBundleID(bundleID);
        p->setNeedsWatchIcon(watch);
        p->setPreferredBazaroIconWidth(width);
        return p;
    }
    // Shared by pointer, because completions can run after the statement that made them has ended.
    struct Answers {
        std::vector<std::pair<std::string, bool>> got;  // (tag, had an image)
    };
    // The store step hands on the download's error; only the main queue is checked here.
    QYIconCompletion record(const std::shared_ptr<Answers>& answers, std::string tag) {
        // The tag is copied into the closure, so answers can be told apart and their order
        // checked.
        return [answers, tag](UXImageRef image, KQErrorRef) {
            EXPECT_TRUE(KQQueue::main()->isCurrent());
            answers->got.emplace_back(tag, image != nullptr);
        };
    }
    void settle() { runUntilQuiet(60); }
};

TEST_F(IconCacheTest, CacheIDsNameBundleKindAndWidth) {
    // The ID joins bundle, kind and width with two decimals, so watch and phone icons, or widths
    // 40 and 40.5, never share an entry.
    EXPECT_EQ(QYIconCacheIDForParameters(*parameters("runner", true)), "runner_watch_40.00");
    EXPECT_EQ(QYIconCacheIDForParameters(*parameters("runner", false, 40.5)), "runner_phone_40.50");
    // The file name is a digest: a bundle identifier of "../x" cannot leave the folder.
    const std::string path = QYIconCacheStoreLookup::iconFilePathForCacheID("../../x_phone_40.00");
    // rfind with position 0 looks at the very beginning alone, which makes this a starts-with
    // check.
    EXPECT_EQ(path.rfind(QYIconCacheStoreLookup::cacheFolder(), 0), 0u);
    // The search begins after the folder's own path, so dots in that path cannot fail the test.
    EXPECT_EQ(path.find("..", QYIconCacheStoreLookup::cacheFolder().size()), std::string::npos);
    EXPECT_NE(path, QYIconCacheStoreLookup::iconFilePathForCacheID("runner_phone_40.00"));
}

// Follows one icon through its life on disk: one download for two requests, an answer from the
// file on day 14, and an old answer followed by a renewed one on day 16.
TEST_F(IconCacheTest, ConcurrentRequestsShareOneDownloadThenTheDiskAnswersForFifteenDays) {
    stock("com.example.runner", "https://store.example/runner");
    // The one-second delay keeps the first lookup open while the second request arrives. With an
    // instant answer the second could be served from a cache and would prove nothing about
    // sharing.
    KQStoreLookupTesting::setAnswerDelay(1);
    auto answers = std::make_shared<Answers>();
    QYIconCacheStoreLookup::fetchIconWithQYIconParametersWithCompletion(parameters("com.example.runner", false), record(answers, "first"));
    QYIconCacheStoreLookup::fetchIconWithQYIconParametersWithCompletion(parameters("com.example.runner", false), record(answers, "second"));
    settle();
    EXPECT_EQ(answers->got, (std::vector<std::pair<std::string, bool>>{{"first", true}, {"second", true}}));
    auto requests = KQStoreLookupTesting::startedRequests();
    ASSERT_EQ(requests.size(), 1u) << "one lookup for both";
    EXPECT_EQ(requests[0]->keyProfile(), KQStoreLookupKeyProfileCompact);
    EXPECT_EQ(KQStoreLookupTesting::startedQueueLabels(), std::vector<std::string>{"com.orvane.health.QYIconCacheStoreLookup.icon_queue"});
    EXPECT_EQ(requests[0]->bundleIdentifiers(), std::vector<std::string>{"com.example.runner"});
    EXPECT_EQ(requests[0]->personalizationStyle(), 2);
    EXPECT_EQ(requests[0]->requestParameters().at(KQStoreLookupParameterProtocolVersion), "2");
    // A phone request takes the square artwork; the circular one is left alone.
    EXPECT_EQ(XJHealthInterfaceTesting::appImageURLsLoaded(), std::vector<std::string>{"https://store.example/runner/square"});

    const std::string cacheID = "com.example.runner_phone_40.00";
    EXPECT_TRUE(KQFileManager::defaultManager()->fileExistsAtPath(QYIconCacheStoreLookup::iconFilePathForCacheID(cacheID)));
    // The list maps a cache ID to the date of its download, not to an expiry date, so the age is
    // worked out when the icon is asked for.
    const KQValue list = KQPlist::read(QYIconCacheStoreLookup::cacheFolder() + "IconTTL.plist");
    ASSERT_TRUE(list.isDictionary());
    EXPECT_EQ(list.dictionaryValue().get(cacheID).dateValue(), KQDate::now());

    // 14 days on, the file answers alone.
    advance(14 * 86400);
    QYIconCacheStoreLookup::fetchIconWithQYIconParametersWithCompletion(parameters("com.example.runner", false), record(answers, "fresh"));
    settle();
    EXPECT_EQ(answers->got.back(), (std::pair<std::string, bool>{"fresh", true}));
    EXPECT_EQ(answers->got.size(), 3u);
    // Still the one request from the start: a fresh file needs no lookup.
    EXPECT_EQ(KQStoreLookupTesting::startedRequests().size(), 1u);

    // 16 days after the download: at once from disk, then again after a new download.
    advance(2 * 86400);
    QYIconCacheStoreLookup::fetchIconWithQYIconParametersWithCompletion(parameters("com.example.runner", false), record(answers, "stale"));
    settle();
    // Three earlier answers plus two for "stale". A completion can thus run twice for one request,
    // first with the old icon and then with the new, and callers must cope with both.
    EXPECT_EQ(answers->got.size(), 5u);
    EXPECT_EQ(KQStoreLookupTesting::startedRequests().size(), 2u);
    // The new download also renews the date, so the 15 days begin again.
    EXPECT_EQ(KQPlist::read(QYIconCacheStoreLookup::cacheFolder() + "IconTTL.plist").dictionaryValue().get(cacheID).dateValue(),
              KQDate::now());
}

// Failures must not stick. A waiting request has to be answered even without an image, and the
// pending entry has to go, or later requests for the same icon would wait on a download that has
// already ended.
TEST_F(IconCacheTest, AFailedDownloadAnswersEveryoneWithNoneAndTheNextRequestDownloadsAgain) {
    KQStoreLookupTesting::setAnswerDelay(1);
    // Stays in force for each lookup until it is set back to null below.
    KQStoreLookupTesting::setLookupError(KQError::errorWithDomain("store", 5));
    auto answers = std::make_shared<Answers>();
    // The second request joins the first one's lookup, so a single error has to reach both
    // completions.
    for (const char* tag : {"a", "b"}) {
        QYIconCacheStoreLookup::fetchIconWithQYIconParametersWithCompletion(parameters("com.example.swim", true), [answers, tag](UXImageRef image, KQErrorRef) {
            answers->got.emplace_back(tag, image != nullptr);
        });
    }
    settle();
    EXPECT_EQ(answers->got, (std::vector<std::pair<std::string, bool>>{{"a", false}, {"b", false}}));
    EXPECT_TRUE(log().contains("Fetching icon for bundleID:com.example.swim failed with error"));

    // No item, then bytes that are no image, then an oversized PNG: each answers none.
    KQStoreLookupTesting::setLookupError(nullptr);
    // The error is gone but the store has nothing under this bundle yet, so the lookup succeeds
    // with no item and no address can be found.
    QYIconCacheStoreLookup::fetchIconWithQYIconParametersWithCompletion(parameters("com.example.swim", true), record(answers, "no item"));
    settle();
    EXPECT_TRUE(log().containsLine("Could not find URL for appicon"));
    stock("com.example.swim", "https://store.example/swim");
    // Watch icons use the round artwork, so that is the address to spoil. This must follow
    // stock(), which puts a valid PNG there.
    XJHealthInterfaceTesting::setAppImageDataForURL("https://store.example/swim/round", std::vector<uint8_t>{1, 2, 3});
    QYIconCacheStoreLookup::fetchIconWithQYIconParametersWithCompletion(parameters("com.example.swim", true), record(answers, "garbage"));
    settle();
    auto huge = png();
    // A PNG keeps its width as four big-endian bytes at offset 16. Setting the upper two turns a
    // width of 1 into more than two thousand million, which a decoder must refuse before it
    // reserves memory for the pixels.
    huge[16] = huge[17] = 0x7f;  // width far beyond the decoder's bound
    XJHealthInterfaceTesting::setAppImageDataForURL("https://store.example/swim/round", huge);
    QYIconCacheStoreLookup::fetchIconWithQYIconParametersWithCompletion(parameters("com.example.swim", true), record(answers, "huge"));
    settle();
    // One lookup shared by "a" and "b", then one each for "no item", "garbage" and "huge".
    EXPECT_EQ(KQStoreLookupTesting::startedRequests().size(), 4u) << "every failure lets the next request download";
    ASSERT_EQ(answers->got.size(), 5u);
    // The first two answers were compared above; these are the three failures that came after the
    // lookup error was lifted.
    for (size_t i = 2; i < 5; ++i) EXPECT_FALSE(answers->got[i].second) << answers->got[i].first;
    EXPECT_TRUE(log().contains("Could not fetch icon from store for URL: https://store.example/swim/round because of error:"));
}

// Phone icons are looked for in memory, then with the platform, then in the store. The test walks
// an app the platform does not know through the whole chain, then asks again to show that the
// store's icon was kept in memory.
TEST_F(IconCacheTest, PhoneIconsFromTheStoreThenFromMemoryBeforeTheCallReturns) {
    stock("com.example.rower", "https://store.example/rower");
    auto phone = QYPhoneIconParameters::init();
    phone->setBundleID("com.example.rower");
    phone->setPreferredBazaroIconWidth(40);
    phone->setAppIconFormat(2);
    auto answers = std::make_shared<Answers>();
    QYIconCache::fetchPhoneIconWithParametersCompletion(phone, record(answers, "store"));
    settle();
    EXPECT_EQ(answers->got, (std::vector<std::pair<std::string, bool>>{{"store", true}}));
    // The phone parameters settle the kind themselves; the test never sets it.
    EXPECT_FALSE(phone->needsWatchIcon());
    EXPECT_TRUE(log().containsLine("Chiclet icon for bundleID: com.example.rower is not available from Kestrane. Trying store."));
    EXPECT_TRUE(log().containsLine("Source icon for cacheID: com.example.rower_phone_40.00 is available."));

    bool answered = false;
    // No settle() follows, so the captured flag can be true only if the completion ran inside the
    // call.
    QYIconCache::fetchPhoneIconWithParametersCompletion(phone, [&](UXImageRef image, KQErrorRef) { answered = image != nullptr; });
    EXPECT_TRUE(answered) << "a memory hit answers at once";
    EXPECT_EQ(KQStoreLookupTesting::startedRequests().size(), 1u);

    // The health app's own icon is drawn by the platform; the store is not asked.
    auto health = QYPhoneIconParameters::init();
    health->setBundleID("com.orvane.Rivora");
    health->setPreferredBazaroIconWidth(40);
    QYIconCache::fetchPhoneIconWithParametersCompletion(health, record(answers, "first party"));
    settle();
    // Nothing was stocked for this bundle, so the image cannot have come from the store.
    EXPECT_EQ(answers->got.back(), (std::pair<std::string, bool>{"first party", true}));
    EXPECT_EQ(KQStoreLookupTesting::startedRequests().size(), 1u);
}

// The request names the phone app, but the icon server has to be asked for its watch app, which
// the registry supplies. The screen scale then selects between the two variants in the parameters.
TEST_F(IconCacheTest, WatchIconsComeFromTheWatchAppsIconInTheScalesVariant) {
    auto registry = KQTestWatchAppRegistry::init();
    registry->setWatchAppForCompanionApp("com.example.runner", "com.example.runner.watch");
    registry->startListening();
    auto icons = VeskaTestIconServer::init();
    // Only variant 51 exists, so scale 3 succeeds and scale 2, which asks for 50, has to fall back
    // to the store.
    icons->setIcon("com.example.runner.watch", 51, VeskaTestIconServer::solidIcon(29, 3));
    icons->startListening();
    for (double scale : {3.0, 2.0}) {
        SCOPED_TRACE(scale);
        // The cache ID holds no scale. Without this reset the icon found at scale 3 would answer
        // the request at scale 2 as well.
        QYIconCacheTesting::reset();
        UXScreenTesting::configureMainScreen({414, 896}, scale);
        auto watch = QYWatchIconParameters::init();
        watch->setBundleID("com.example.runner");
        watch->setPreferredBazaroIconWidth(40);
        watch->setIconVariant2x(50);
        watch->setIconVariant3x(51);
        auto answers = std::make_shared<Answers>();
        QYIconCache::fetchWatchIconWithParametersCompletion(watch, record(answers, "watch"));
        settle();
        EXPECT_TRUE(watch->needsWatchIcon());
        ASSERT_EQ(answers->got.size(), 1u);
        ASSERT_FALSE(icons->requests().empty());
        EXPECT_EQ(icons->requests().back().bundleID, "com.example.runner.watch");
        EXPECT_EQ(icons->requests().back().variant, scale > 2 ? 51 : 50);
        EXPECT_EQ(icons->requests().back().timeout, 20);
        // Scale 3 has the icon; at scale 2 the variant is missing and the store (holding nothing) is tried.
        EXPECT_EQ(answers->got[0].second, scale > 2);
        // Requests add up over the loop. Scale 3 runs first and adds none, so the total goes from
        // 0 to 1.
        EXPECT_EQ(KQStoreLookupTesting::startedRequests().size(), scale > 2 ? 0u : 1u);
    }
    icons->invalidate();
    registry->invalidate();
}

// Runs the formatting manager's choice over who recorded the workout and on which device. The
// platform's own watch workouts are answered at once, while other apps' workouts go through the
// icon cache.
TEST_F(IconCacheTest, IconChoiceByRecorderAndDevice) {
    // Another app's watch workouts ask the watch app's icon in variant 50 at either scale.
    auto registry = KQTestWatchAppRegistry::init();
    registry->setWatchAppForCompanionApp("com.example.runner", "com.example.runner.watch");
    registry->startListening();
    auto icons = VeskaTestIconServer::init();
    // The server listens but holds no icons, so each watch request is recorded and then falls
    // through to the store.
    icons->startListening();
    UXScreenTesting::configureMainScreen({414, 896}, 3);
    stock("com.example.runner", "https://store.example/runner");
    stock(std::string("com.orvane.Rivora"), "https://store.example/rivora");
    auto store = XJHealthStore::init();
    auto manager = QYWorkoutFormattingManager::initWithTrevanelFormattingManagerHealthStore(
        KVUIFormattingManager::initWithUnitManager(KVUIUnitManager::initWithHealthStore(store)), store);
    const KQDate start = KQDate::now();
    auto workoutBy = [&](XJSourceRef source, bool watch) {
        auto workout = XJWorkout::workoutWithActivityTypeStartDateEndDate(37, start, start.dateByAddingTimeInterval(600), {}, {},
                                                                          {nullptr, {}, std::move(source), std::nullopt});
        workout->_setIsWatchWorkout(watch);
        return workout;
    };
    auto ownWatch = XJSource::initWithNameBundleIdentifierIsApplication("Watch", "com.orvane.health.watch", false);
    // The source's own watch mark is enough here: the first case below leaves the workout's watch
    // flag off and still expects an immediate answer.
    ownWatch->_setOrvaneWatch(true);
    auto ownPhone = XJSource::initWithNameBundleIdentifierIsApplication("Phone", "com.orvane.health", false);
    auto other = XJSource::initWithNameBundleIdentifierIsApplication("Runner", "com.example.runner", true);

    struct Case {
        const char* name;
        XJWorkoutRef workout;
        // Whether the completion runs before the call returns.
        bool atOnce;
        std::optional<std::string> lookedUp;  // the store's bundle identifier
    };
    const std::vector<Case> cases = {
        {"own watch source", workoutBy(ownWatch, false), true, std::nullopt},
        {"own app, watch workout", workoutBy(ownPhone, true), true, std::nullopt},
        {"other app on the watch", workoutBy(other, true), false, "com.example.runner"},
        {"other app on the phone", workoutBy(other, false), false, "com.example.runner"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts cold, so an immediate answer cannot come from an icon fetched by the
        // case before.
        QYIconCacheTesting::reset();
        // The request log is not cleared between cases, so each one compares against its own
        // starting count.
        const size_t before = KQStoreLookupTesting::startedRequests().size();
        bool answered = false;
        UXImageRef icon;
        manager->fetchIconImageForWorkoutContextCompletion(*c.workout, "WorkoutListDisplayContext", [&](UXImageRef image) {
            answered = true;
            icon = image;
        });
        EXPECT_EQ(answered, c.atOnce);
        settle();
        EXPECT_TRUE(answered);
        // Holds for the other app's watch workout too: the watch server has nothing, but the
        // stocked store supplies an image.
        EXPECT_NE(icon, nullptr);
        auto requests = KQStoreLookupTesting::startedRequests();
        if (c.lookedUp) {
            ASSERT_EQ(requests.size(), before + 1);
            EXPECT_EQ(requests.back()->bundleIdentifiers(), std::vector<std::string>{*c.lookedUp});
        } else {
            EXPECT_EQ(requests.size(), before);
        }
    }
    // The icon's size is the list context's.
    const std::string width = KQFormat("%.2f", QYWorkoutDisplayContext::displayContextWithName("WorkoutListDisplayContext")->appIconWidth());
    EXPECT_TRUE(log().contains("Source icon for cacheID: com.example.runner_watch_" + width));
    EXPECT_TRUE(log().contains("Source icon for cacheID: com.example.runner_phone_" + width));
    UXScreenTesting::configureMainScreen({414, 896}, 2);
    // Drops the watch icon that the loop cached for the same app and width; otherwise the server
    // would not be asked a second time.
    QYIconCacheTesting::reset();
    manager->fetchIconImageForWorkoutContextCompletion(*workoutBy(other, true), "WorkoutListDisplayContext", [](UXImageRef) {});
    settle();
    const auto asked = icons->requests();
    // One request came from the watch case in the loop at scale 3 and one from the call just above
    // at scale 2. The platform's own watch workouts sent none.
    ASSERT_EQ(asked.size(), 2u);
    for (const auto& request : asked) {
        EXPECT_EQ(request.bundleID, "com.example.runner.watch");
        EXPECT_EQ(request.variant, 50);
    }

    // The health app's phone workouts show the health app's icon (drawn by the platform).
    bool answered = false;
    manager->fetchIconImageForWorkoutContextCompletion(*workoutBy(ownPhone, false), "WorkoutListDisplayContext",
                                                       [&](UXImageRef image) { answered = image != nullptr; });
    // Unlike its watch workouts, the platform's phone workouts go through the fetch and answer
    // later, although the image is drawn locally.
    EXPECT_FALSE(answered);
    settle();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(log().containsLine("Chiclet icon for bundleID: com.orvane.Rivora is available from Kestrane."));
    icons->invalidate();
    registry->invalidate();
}

}  // namespace
