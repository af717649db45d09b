// The paged sample list provider: pages of 200 newest first, seams at a
// shared end date, several types, failures, observed changes (applied on
// the main queue), jumping to a date, stopping, and sub-sample pages.

#include <gtest/gtest.h>

#include <set>

#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"
#include "health/ViewControllers/DataLists/QVDataListViewController.h"
#include "health/tests/QVDataListTestSupport.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Runs the paged sample list provider against a test health store. The fixture's start builds a
// provider, begins collecting and drains the queues, so the first page is in when it returns. A
// test then adds or deletes samples, scrolls with viewControllerIsNearEndOfScreen or jumps to a
// date, and calls runUntilIdle before it looks, because results arrive asynchronously. The handler
// counts updates and records whether they came on the main queue, and the provider's predicates
// show how many queries were asked.
class QVSampleListDataProviderTest : public KQTestEnvironment {
protected:
    std::shared_ptr<XJHealthStore> store = XJHealthStore::init();
    // Members are initialised in the order they are declared, so store has to stay above profile.
    std::shared_ptr<QVProfile> profile = QVTestKeepProfile(QVProfile::_initWithHealthStore(store));
    XJDisplayTypeRef heartRate = XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(6);
    KQDate now = KQDate::now();
    int updates = 0;
    bool updatedOnMain = true;

    std::shared_ptr<QVTestSampleListProvider> start(std::vector<std::string> types = {XJQuantityTypeIdentifierHeartRate},
                                                    KQOptionalPredicate predicate = std::nullopt) {
        auto provider = QVTestSampleListProvider::make(heartRate, profile, std::move(types));
        // Set before collecting starts, so that the first query already carries it.
        if (predicate) provider->setDefaultQueryPredicate(predicate);
        provider->startCollectingDataWithUpdateHandler([this] {
            ++updates;
            // Once one update comes on another queue this stays false, so a single check at the
            // end of a test covers the updates before it.
            updatedOnMain = updatedOnMain && KQQueue::current() == KQQueue::main();
        });
        runUntilIdle();
        return provider;
    }
    // `count` samples a minute apart, the newest a minute ago.
    std::vector<XJSampleRef> minutes(int count, const char* type = XJQuantityTypeIdentifierHeartRate) {
        std::vector<XJSampleRef> made;
        // Sample i ends i + 1 minutes ago, so index 0 is the newest and index 199, the 200th, ends
        // 200 minutes ago.
        for (int i = 0; i < count; ++i) made.push_back(QVTestHeartRate(60, now.dateByAddingTimeInterval(-60.0 * (i + 1)), nullptr, type));
        return made;
    }
    static void add(const std::vector<XJSampleRef>& samples) {
        // A vector of samples does not convert to a vector of objects, so it is copied element by
        // element.
        XJHealthStoreTesting::addObjects(std::vector<XJObjectRef>(samples.begin(), samples.end()));
    }
    // A set hides repeats, so callers also compare the number of rows with the number expected.
    static std::set<KQUUID> uuids(const QVSampleListDataProvider& provider) {
        std::set<KQUUID> all;
        for (const auto& s : provider.samples()->allSamples()) all.insert(s->UUID());
        return all;
    }
};

TEST_F(QVSampleListDataProviderTest, PagesOf200EndAtAShortPageAndTheSeamAtASharedEndDateLosesAndRepeatsNothing) {
    struct Case {
        const char* name;
        int samples;
        bool seamSharesEndDate;
        size_t queriesAfterScrolling;
    };
    // A page shorter than 200 marks the end. No samples: the first query settles it. Exactly 200:
    // the page is full, so a second query is needed to find nothing more. 250: the second page
    // brings 50 and ends the list.
    const Case cases[] = {
        {"none", 0, false, 1},
        {"exactly one page", 200, false, 2},
        {"250 with the 200th and 201st at one end date", 250, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XJHealthStoreTesting::resetDatabase();
        XJHealthStoreTesting::reset();
        auto samples = minutes(c.samples);
        if (c.seamSharesEndDate)
            samples[200] = QVTestHeartRate(61, samples[199]->endDate());
        add(samples);
        updates = 0;
        auto provider = start();
        EXPECT_EQ(updates, 1);
        EXPECT_EQ(provider->numberOfObjectsForSection(0), size_t(std::min(c.samples, 200)));
        EXPECT_EQ(provider->titleForSection(0).empty(), c.samples == 0);
        // 200 rows out of 200 are not yet known to be complete, because a full page says nothing
        // about what follows.
        EXPECT_EQ(provider->hasCompleteDataSet(), c.samples < 200);

        provider->viewControllerIsNearEndOfScreen();
        runUntilIdle();
        provider->viewControllerIsNearEndOfScreen();  // complete: asks nothing more
        runUntilIdle();
        EXPECT_EQ(provider->predicates.size(), c.queriesAfterScrolling);
        EXPECT_EQ(provider->hasCompleteDataSet(), true);
        if (provider->predicates.size() > 1) {
            ASSERT_TRUE(provider->predicates[1]);
            // At or before the 200th's end date, without the 200th.
            EXPECT_NE(provider->predicates[1]->predicateFormat().find(samples[199]->UUID().UUIDString()), std::string::npos)
                << provider->predicates[1]->predicateFormat();
        }
        std::set<KQUUID> expected;
        for (const auto& s : samples) expected.insert(s->UUID());
        EXPECT_EQ(provider->numberOfObjectsForSection(0), samples.size());
        EXPECT_EQ(uuids(*provider), expected);
        // Equal dates are allowed, since the two samples at the seam share one. Starting at 1 also
        // lets an empty list through.
        for (size_t i = 1; i < provider->samples()->count(); ++i)
            EXPECT_GE(provider->samples()->sampleAtIndex(i - 1)->endDate(), provider->samples()->sampleAtIndex(i)->endDate());
        // A provider left running would hear of the next case's samples and raise the shared
        // update count.
        provider->stopCollectingData();
    }
    EXPECT_TRUE(updatedOnMain);
}

TEST_F(QVSampleListDataProviderTest, TwoTypesPageApartAndTheListIsCompleteOnlyWhenBothAre) {
    add(minutes(200, XJQuantityTypeIdentifierHeartRate));
    add(minutes(10, XJQuantityTypeIdentifierRestingHeartRate));
    auto provider = start({XJQuantityTypeIdentifierHeartRate, XJQuantityTypeIdentifierRestingHeartRate});
    EXPECT_EQ(provider->pagingContexts().size(), 2u);
    EXPECT_EQ(provider->numberOfObjectsForSection(0), 210u);
    // The 10 resting samples are a short page and finish their type; the 200 others fill a page
    // and keep the whole list open.
    EXPECT_EQ(provider->hasCompleteDataSet(), false);
    provider->viewControllerIsNearEndOfScreen();
    runUntilIdle();
    // Two first pages and one more for the full type make 3.
    EXPECT_EQ(provider->predicates.size(), 3u);  // the short type is not asked again
    EXPECT_EQ(provider->hasCompleteDataSet(), true);
}

TEST_F(QVSampleListDataProviderTest, AFailedFirstPageCountsAsCompleteAndStillTellsThePage) {
    add(minutes(3));
    // Armed before start, so that it hits the provider's first query.
    XJHealthStoreTesting::failNext(XJStoreCall::Query, XJHealthStoreTesting::databaseInaccessibleError());
    auto provider = start();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(provider->numberOfObjectsForSection(0), 0u);
    // Counting as complete keeps the list from waiting for a page that failed, although the store
    // holds 3 samples.
    EXPECT_EQ(provider->hasCompleteDataSet(), true);
    EXPECT_EQ(log().count("Error fetching samples of type (" + std::string(XJQuantityTypeIdentifierHeartRate) + ")"), 1u);
}

TEST_F(QVSampleListDataProviderTest, ObservedChangesMergeInSortedPlaceOnTheMainQueueAndOnlyMatchingAdditionsCount) {
    auto mine = XJSource::initWithNameBundleIdentifierIsApplication("Mine", "com.example.mine", true);
    auto other = XJSource::initWithNameBundleIdentifierIsApplication("Other", "com.example.other", true);
    XJHealthStoreTesting::addSource(mine);
    XJHealthStoreTesting::addSource(other);
    auto older = QVTestHeartRate(60, now.dateByAddingTimeInterval(-3600), mine);
    auto newer = QVTestHeartRate(70, now.dateByAddingTimeInterval(-60), mine);
    add({older, newer});
    auto provider = start({XJQuantityTypeIdentifierHeartRate}, XJQuery::predicateForObjectsFromSource(*mine));
    ASSERT_EQ(provider->numberOfObjectsForSection(0), 2u);
    // Forgets the update of the first page, so the counts below are for observed changes alone.
    updates = 0;

    auto between = QVTestHeartRate(65, now.dateByAddingTimeInterval(-600), mine);
    add({between});
    runUntilIdle();
    EXPECT_EQ(updates, 1);
    ASSERT_EQ(provider->numberOfObjectsForSection(0), 3u);
    // The new sample is 600 seconds old, between 60 and 3600, and the list runs newest first, so
    // it belongs at index 1 and not at either end.
    EXPECT_EQ(provider->samples()->sampleAtIndex(1)->UUID(), between->UUID());

    // At 30 seconds old this would be the top row if the source predicate were not applied to
    // observed additions as well.
    add({QVTestHeartRate(80, now.dateByAddingTimeInterval(-30), other)});
    runUntilIdle();
    EXPECT_EQ(updates, 1) << "another source's sample is not listed, and the page is not told";
    EXPECT_EQ(provider->numberOfObjectsForSection(0), 3u);

    // A deletion counts as an update of its own and takes the list from 3 rows back to 2.
    store->deleteObjectOptionsWithCompletion(older, 0, nullptr);
    runUntilIdle();
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(provider->numberOfObjectsForSection(0), 2u);
    EXPECT_FALSE(provider->samples()->containsSampleWithUUID(older->UUID()));
    EXPECT_TRUE(updatedOnMain);

    provider->stopCollectingData();
    add({QVTestHeartRate(90, now.dateByAddingTimeInterval(-5), mine)});
    // Tries both ways in after the stop: a matching new sample and a request for another page.
    provider->viewControllerIsNearEndOfScreen();
    runUntilIdle();
    EXPECT_EQ(updates, 2) << "nothing reaches the page after it stopped";
}

TEST_F(QVSampleListDataProviderTest, AJumpToADateResetsAndPagesFromNowBackToThatDate) {
    add(minutes(300));
    auto provider = start();
    ASSERT_EQ(provider->numberOfObjectsForSection(0), 200u);
    // The date lies 250 minutes back, beyond the 200 samples loaded so far.
    const KQDate target = now.dateByAddingTimeInterval(-60.0 * 250);
    provider->viewControllerWantsDataIncludingDate(target);
    runUntilIdle();
    // One update for the first page and one for the jump; clearing the old rows is not reported
    // separately.
    EXPECT_EQ(updates, 2);
    // The first page after a jump is at most 200 of the samples since the date; paging goes on.
    EXPECT_EQ(provider->numberOfObjectsForSection(0), 200u);
    EXPECT_EQ(provider->hasCompleteDataSet(), false);
    provider->viewControllerIsNearEndOfScreen();
    runUntilIdle();
    provider->viewControllerIsNearEndOfScreen();
    runUntilIdle();
    // 200 rows came with the jump and the other 100 with the scrolling, so paging is not cut off
    // at the target date, which only 250 samples reach.
    EXPECT_EQ(provider->numberOfObjectsForSection(0), 300u);
    EXPECT_EQ(provider->hasCompleteDataSet(), true);

    // Not collecting: the contexts are made, nothing is asked.
    provider->stopCollectingData();
    // Taken after the stop, so that a query made by the jump would show up as a difference.
    const size_t asked = provider->predicates.size();
    provider->viewControllerWantsDataIncludingDate(target);
    runUntilIdle();
    EXPECT_EQ(provider->predicates.size(), asked);
    // The 300 rows are gone although nothing was asked: the jump clears the list even when no page
    // will follow.
    EXPECT_EQ(provider->numberOfObjectsForSection(0), 0u);
}

TEST_F(QVSampleListDataProviderTest, RowsAreEditableOnlyInsideTheListAndRemovingTheLastKeepsTheSection) {
    add(minutes(1));
    auto provider = start();
    EXPECT_EQ(provider->canEditRowAtIndexPath(UXIndexPath::indexPathForRowInSection(0, 0)), true);
    // With a single sample, row 1 is just past the end; the next check does the same for the
    // section.
    EXPECT_EQ(provider->canEditRowAtIndexPath(UXIndexPath::indexPathForRowInSection(1, 0)), false);
    EXPECT_EQ(provider->canEditRowAtIndexPath(UXIndexPath::indexPathForRowInSection(0, 1)), false);
    // Starts as true, so that the check passes only if the method itself writes false.
    bool removed = true;
    provider->removeObjectAtIndexForSectionSectionRemoved(0, 0, &removed);
    EXPECT_FALSE(removed);
    EXPECT_EQ(provider->numberOfObjectsForSection(0), 0u);
    EXPECT_EQ(provider->numberOfSections(), 1u);
}

TEST_F(QVSampleListDataProviderTest, ASubSamplePageAndsItsPredicateWithTheTypesDefaultOne) {
    // Two different metadata keys, so that each predicate can be told apart in the combined one.
    const KQPredicate typeDefault = XJQuery::predicateForObjectsWithMetadataKey("typeDefault");
    const KQPredicate sub = XJQuery::predicateForObjectsWithMetadataKey("sub");
    QVDisplayTypeFactories::beginTestingOverrides();
    for (const char* name : {"QVQuantityListDataProvider", "QVQuantityListStatisticsDataProvider"})
        QVDisplayTypeFactories::registerProvider(name, [&](const XJDisplayTypeRef& type, const QVProfileRef& p) {
            auto made = QVTestSampleListProvider::make(type, p, {XJQuantityTypeIdentifierHeartRate});
            made->setDefaultQueryPredicate(typeDefault);
            return made;
        });
    QVDataListViewController::registerClass();
    auto provider = start();
    auto type = XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate);
    // start set no predicate on this provider, so the answer comes from the one the registered
    // factory makes for the type.
    EXPECT_EQ(provider->defaultPredicateForSampleType(type), typeDefault);
    auto page = std::dynamic_pointer_cast<QVDataListViewController>(
        provider->viewControllerForSampleTypeSubSamplePredicateTitle(type, sub, "Beats"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->navigationItem()->title(), "Beats");
    // Both conditions have to hold, the type's default first and then the page's own; replacing
    // the default would list samples the type normally leaves out.
    EXPECT_EQ(page->dataProvider()->defaultQueryPredicate(), KQPredicate::andPredicateWithSubpredicates({typeDefault, sub}));
}

}  // namespace
