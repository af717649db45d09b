// The display item provider: page windows and the safe guard, grouping by
// day and account, date-less groups, filters, commits and the update
// handler, records removed while paging, and work of an older filter.

#include <gtest/gtest.h>

#include "health/QVProfile.h"
#include "health/ViewControllers/Clinical/DataProviders/QVMedicalRecordDisplayItemProvider.h"
#include "health/tests/QVDataListTestSupport.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

namespace T = XJHealthRecordsStoreTesting;
namespace S = XJHealthStoreTesting;
using Provider = QVMedicalRecordDisplayItemProvider;
using Context = QVMedicalRecordPagingContext;

// The record takes both its account identifier and its clinical source from the account: the
// account filters match on the identifier, and the groups show the account's name. `name` is the
// fallback text, which lets a test find one particular record by its row title, such as "c0".
XJMedicalRecordRef conditionOn(const XJClinicalAccountRef& account, XJDateComponents day, const std::string& name = "c") {
    auto fields = T::recordFields(T::day(int(day.year), int(day.month), int(day.day)), "onsetDate", account->identifier());
    fields.fallbackDisplayString = name;
    fields.common.source = account->clinicalSource();
    return XJConditionRecord::make(fields, {});
}

// A null date with an empty date key makes the record date-less. `unknown` picks the record class,
// so a query limited to one sample type can tell two date-less records apart.
XJMedicalRecordRef dateLess(const XJClinicalAccountRef& account, bool unknown) {
    auto fields = T::recordFields(nullptr, {}, account->identifier());
    fields.common.source = account->clinicalSource();
    if (unknown) return XJUnknownRecord::make(fields, {});
    return XJConditionRecord::make(fields, {});
}

// Copies the references into a new vector, since a vector of record references does not convert by
// itself to a vector of object references.
void add(std::vector<XJMedicalRecordRef> records) { S::addObjects(std::vector<XJObjectRef>(records.begin(), records.end())); }

class QVMedicalRecordDisplayItemProviderTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        profile = QVTestKeepProfile(QVProfile::_initWithHealthStore(XJHealthStore::init()));
        // The two names sort differently under different rules: a plain byte comparison puts "B"
        // before "a", while the groups are expected with "alpha clinic" first. Beta is also
        // created and seeded first, so neither byte order nor creation order gives the expected
        // result.
        beta = T::account("Beta Clinic");
        alpha = T::account("alpha clinic");
        T::seedAccount(beta);
        T::seedAccount(alpha);
    }
    // Replaces the fixture's provider and installs the counting handler, with records sorted
    // newest first. `updates` and `onMain` are not reset here, so a test that starts twice sees
    // the totals of both runs.
    void start(std::optional<std::vector<XJObjectTypeRef>> types = std::nullopt, KQOptionalPredicate filter = std::nullopt) {
        provider = Provider::initWithProfileDisplayItemOptionsSampleTypesFilterAdditionalPredicatesSortDescriptors(
            profile, 0, std::move(types), std::move(filter), std::nullopt, {{XJMedicalRecordSortDateKeyPath, false}});
        provider->startCollectingDataWithUpdateHandler([this] {
            ++updates;
            // Once a call arrives off the main queue the flag stays false, so a single check at
            // the end of a test covers the calls before it.
            onMain = onMain && KQQueue::main()->isCurrent();
        });
    }
    // "title / subtitle" of every committed group.
    std::vector<std::string> groups() {
        std::vector<std::string> out;
        for (int64_t i = 0; i < provider->numberOfGroups(); ++i) {
            // A missing title or subtitle is written as "-", which keeps it distinct from an empty
            // text.
            out.push_back(provider->titleForGroupAtIndex(i).value_or("-") + " / " + provider->subtitleForGroupAtIndex(i).value_or("-"));
        }
        return out;
    }
    // Forces the paging state and asks for the start of the window that follows from it. Both
    // happen in one block on the data query queue, so the question is answered from the state just
    // set. The callback has to run before the method returns, because it writes to a local
    // variable. The old state is not restored, so call this once the provider is idle.
    XJDateComponents windowStart(int64_t emptyPages, std::optional<XJDateComponents> end, bool shouldPage = true) {
        XJDateComponents start;
        provider->dataQueryQueue()->sync([&] {
            provider->pagingContext()->numberOfEmptyPages = emptyPages;
            provider->pagingContext()->currentPageEndDate = end;
            provider->_queue_pagingPredicateShouldPageForCurrentPage(shouldPage, [&](KQPredicate, XJDateComponents s) { start = s; });
        });
        return start;
    }
    std::shared_ptr<QVProfile> profile;
    XJClinicalAccountRef beta, alpha;
    std::shared_ptr<Provider> provider;
    int updates = 0;
    bool onMain = true;
};

TEST_F(QVMedicalRecordDisplayItemProviderTest, WindowsStartAtThirtyDaysAndDoublePerEmptyPageUpToNineHundredSixty) {
    start();
    runUntilIdle();
    const XJDateComponents end{2025, 6, 1};
    struct Case {
        int64_t emptyPages;
        int64_t days;
    };
    // The window is 30 days, doubled once per empty page: three empty pages give 30 x 8 = 240 days
    // and five give 30 x 32 = 960. Nine would give 15360 days, but the length stays at 960.
    for (const auto& c : {Case{0, 30}, Case{1, 60}, Case{3, 240}, Case{5, 960}, Case{9, 960}}) {
        SCOPED_TRACE(c.emptyPages);
        EXPECT_EQ(windowStart(c.emptyPages, end), Context::sortDateComponentsOfDateComponentsWithDayOffset(end, -c.days));
    }
    // With no page end set, the start is still a finite day: Dec 2, 2025 lies 30 days before Jan
    // 1, 2026, so the count runs back from a present day and not from the distant future.
    EXPECT_EQ(windowStart(0, std::nullopt), (XJDateComponents{2025, 12, 2})) << "the first window ends in the distant future";
    const auto distantPast = Context::sortDateComponentsOfDate(KQDate::distantPast());
    EXPECT_EQ(windowStart(0, end, false), distantPast) << "few records left come in one page";
    // Checked before the guard is tripped, so the one error found afterwards must come from the
    // call with the 1926 date.
    EXPECT_TRUE(log().linesAtLevel(KQLogLevel::Error).empty());
    // Thirty days before Jan 20, 1926 is Dec 21, 1925, which is past the guard's limit. The window
    // then opens all the way to the distant past, and an error is logged.
    EXPECT_EQ(windowStart(0, XJDateComponents{1926, 1, 20}), distantPast);
    const auto lines = log().linesAtLevel(KQLogLevel::Error);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].fullText.starts_with("medical record paging hit safe guard with expected number of records: ")) << lines[0].fullText;
}

TEST_F(QVMedicalRecordDisplayItemProviderTest, RecordsGroupByDayAndAccountNameNewestFirstAndFewRemainingComeInOneLastPage) {
    // Ten records fall in the first window, which starts on Dec 2, 2025, and one lies far outside
    // it in 2024. Ten are enough to commit without waiting for a second batch.
    std::vector<XJMedicalRecordRef> records{conditionOn(beta, {2025, 12, 20}), conditionOn(alpha, {2025, 12, 20})};
    for (int i = 0; i < 8; ++i) records.push_back(conditionOn(beta, {2025, 12, 21}, "c" + std::to_string(i)));
    records.push_back(conditionOn(alpha, {2024, 6, 1}));
    add(records);
    start();
    runUntilIdle();
    EXPECT_EQ(groups(), (std::vector<std::string>{"Dec 21, 2025 / Beta Clinic", "Dec 20, 2025 / alpha clinic", "Dec 20, 2025 / Beta Clinic"}));
    EXPECT_EQ(updates, 1);
    // Row 0 is the category title, so the records start at row 1 and the show-more row is row 6.
    EXPECT_EQ(provider->numberOfDisplayItemsForGroupAtIndex(0), 1 + 5 + 1) << "eight records: five and the show-more row";
    EXPECT_EQ(provider->displayItemForIndexPath(0, 1)->title, "c0");
    EXPECT_TRUE(provider->pagingContext()->hasMoreData);

    // One record of eleven is left. It lies about a year and a half before the first window, yet a
    // single request reaches it with a single commit, because a small remainder is fetched without
    // a window.
    provider->requestDataOfNextPage();
    runUntilIdle();
    EXPECT_EQ(groups().back(), "Jun 1, 2024 / alpha clinic");
    EXPECT_EQ(updates, 2);
    EXPECT_FALSE(provider->pagingContext()->hasMoreData);
    provider->requestDataOfNextPage();
    runUntilIdle();
    EXPECT_EQ(updates, 2) << "nothing after the end";
    EXPECT_TRUE(onMain);
}

TEST_F(QVMedicalRecordDisplayItemProviderTest, EightRecordsInTheFirstWindowWaitForTheNextBatchBeforeAnythingShows) {
    std::vector<XJMedicalRecordRef> records;
    // Eight records in the first window are too few to commit, whereas the ten of the previous
    // test were enough. The record from 2023 therefore arrives in the same commit, and the handler
    // is not called for the first eight alone.
    for (int i = 0; i < 8; ++i) records.push_back(conditionOn(beta, {2025, 12, 20}, "c" + std::to_string(i)));
    records.push_back(conditionOn(beta, {2023, 3, 1}));
    add(records);
    start();
    runUntilIdle();
    EXPECT_EQ(updates, 1) << "one commit, after the second batch";
    EXPECT_EQ(groups(), (std::vector<std::string>{"Dec 20, 2025 / Beta Clinic", "Mar 1, 2023 / Beta Clinic"}));
}

TEST_F(QVMedicalRecordDisplayItemProviderTest, NoRecordsGiveOneEmptyCommitAndALateHandlerIsCalledOnlyWhenGroupsExist) {
    start();
    runUntilIdle();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(provider->numberOfGroups(), 0);
    // This handler adds 10, so a call to it would show as 11 and could not be mistaken for another
    // call of the first handler.
    provider->startCollectingDataWithUpdateHandler([this] { updates += 10; });
    runUntilIdle();
    EXPECT_EQ(updates, 1);

    add({conditionOn(beta, {2025, 11, 1})});
    auto late = Provider::initWithProfileDisplayItemOptionsSampleTypesFilterAdditionalPredicatesSortDescriptors(profile, 0, std::nullopt,
                                                                                                               std::nullopt, std::nullopt, {});
    // The provider loads and commits here with no handler set. Without this wait the handler would
    // be in place before the commit, and the call at installation would not be tested.
    runUntilIdle();
    int calls = 0;
    late->startCollectingDataWithUpdateHandler([&] { ++calls; });
    runUntilIdle();
    EXPECT_EQ(calls, 1) << "set after the commit, called at once";
}

TEST_F(QVMedicalRecordDisplayItemProviderTest, DateLessGroupsFollowTheLastPageTitledByTheNoDateRuleOrTheAccountName) {
    add({conditionOn(beta, {2025, 12, 30}), dateLess(beta, false), dateLess(alpha, true)});
    start();
    runUntilIdle();
    const std::string noDate = XJHealthFrameworkLocalizedString("MEDICAL_RECORD_SUMMARY_NO_DATE_SECTION_TITLE");
    EXPECT_EQ(groups(), (std::vector<std::string>{"Dec 30, 2025 / Beta Clinic", noDate + " / alpha clinic", noDate + " / Beta Clinic"}));

    // With unknown records as the sole sample type, the account name moves up to be the title and
    // there is no subtitle. The same alpha record had the no-date title while several types were
    // shown.
    start(std::vector<XJObjectTypeRef>{XJClinicalType::unknownRecordType()});
    runUntilIdle();
    EXPECT_EQ(groups(), (std::vector<std::string>{"alpha clinic / -"}));
}

TEST_F(QVMedicalRecordDisplayItemProviderTest, TheSameFilterIsANoOpAnotherStopsTheQueriesAndReplacesEveryGroup) {
    add({conditionOn(beta, {2025, 12, 20}), conditionOn(alpha, {2025, 12, 19})});
    const auto betaOnly = XJQuery::predicateForRecordsFromClinicalAccountIdentifier(beta->identifier());
    start(std::nullopt, betaOnly);
    runUntilIdle();
    EXPECT_EQ(groups(), (std::vector<std::string>{"Dec 20, 2025 / Beta Clinic"}));
    const auto run = S::queriesRun().size();
    // The predicate is a new object with the same account identifier, so the comparison has to be
    // by content. The number of queries run shows that nothing was asked again, which the
    // unchanged groups alone would not prove.
    provider->setFilter(XJQuery::predicateForRecordsFromClinicalAccountIdentifier(beta->identifier()));
    runUntilIdle();
    EXPECT_EQ(S::queriesRun().size(), run);
    EXPECT_EQ(updates, 1);

    S::setCallAnswer(XJStoreCall::Query, XJCallAnswer::Hold);
    provider->setFilter(XJQuery::predicateForRecordsFromClinicalAccountIdentifier(alpha->identifier()));
    runUntilIdle();
    // Answers are switched back before the release, so the page queries that follow the counts are
    // answered at once and do not get held as well.
    S::setCallAnswer(XJStoreCall::Query, XJCallAnswer::AtOnce);
    S::releaseHeld(XJStoreCall::Query);
    runUntilIdle();
    EXPECT_EQ(groups(), (std::vector<std::string>{"Dec 19, 2025 / alpha clinic"})) << "the commit replaced the groups";

    S::setCallAnswer(XJStoreCall::Query, XJCallAnswer::Hold);
    provider->setFilter(std::nullopt);
    runUntilIdle();
    // Here the hold stays in force during the release, which is what leaves the page queries
    // running when the filter changes.
    S::releaseHeld(XJStoreCall::Query);  // the counts; the page queries are held next
    runUntilIdle();
    const auto stoppedBefore = S::queriesStopped().size();
    provider->setFilter(betaOnly);
    // Read with no wait after `setFilter`, so the queries have to be stopped by the time it
    // returns.
    EXPECT_GT(S::queriesStopped().size(), stoppedBefore) << "the running page queries are stopped";
    S::setCallAnswer(XJStoreCall::Query, XJCallAnswer::AtOnce);
    S::releaseHeld(XJStoreCall::Query);
    runUntilIdle();
    EXPECT_EQ(groups(), (std::vector<std::string>{"Dec 20, 2025 / Beta Clinic"})) << "answers for the dropped filter never show";
}

TEST_F(QVMedicalRecordDisplayItemProviderTest, AFilterWithoutMatchesShowsNothingOfAGroupingStillBuildingForTheOldOne) {
    // A record of no account: its grouping asks the records store nothing, and then waits for its title, which
    // the records store's queue holds.
    auto fields = T::recordFields(T::day(2025, 12, 20), "onsetDate");
    fields.fallbackDisplayString = "c";
    add({XJConditionRecord::make(fields, {})});
    const auto titles = profile->healthRecordsStore()->queue();
    titles->suspend();
    start();
    runUntilIdle();
    ASSERT_EQ(updates, 0) << "the first grouping is still building";
    // A random identifier belongs to no account, so the new filter has an empty result and
    // finishes while the old grouping still waits for its title.
    provider->setFilter(XJQuery::predicateForRecordsFromClinicalAccountIdentifier(KQUUID::random()));
    runUntilIdle();
    // The old grouping can now finish, after the new filter's empty result. Its group must be
    // dropped, and the handler must have been called once, for the empty result.
    titles->resume();
    runUntilIdle();
    EXPECT_EQ(provider->numberOfGroups(), 0) << "nothing of the old filter shows";
    EXPECT_EQ(updates, 1);
}

TEST_F(QVMedicalRecordDisplayItemProviderTest, RecordsRemovedWhilePagingStillCommitWhatCameOnceTheWindowsReachTheDistantPast) {
    std::vector<XJMedicalRecordRef> records;
    for (int i = 0; i < 12; ++i) records.push_back(conditionOn(beta, {2025, 12, 20}, "c" + std::to_string(i)));
    add(records);
    S::setCallAnswer(XJStoreCall::Query, XJCallAnswer::Hold);
    // A single sample type means a single query at each stage, so the held count below can be
    // exactly 1.
    start(std::vector<XJObjectTypeRef>{XJClinicalType::conditionRecordType()});
    runUntilIdle();
    S::releaseHeld(XJStoreCall::Query);  // counts 12
    runUntilIdle();
    ASSERT_EQ(S::heldCount(XJStoreCall::Query), 1u) << "the first page waits";
    // Nine of the twelve counted records go away between the count and the first page. Paging then
    // expects twelve but can find three, so it cannot end by reaching the count; it ends when the
    // windows reach the distant past.
    profile->healthStore()->deleteObjectsOptionsCompletion(std::vector<XJObjectRef>(records.begin() + 3, records.end()), 0, nullptr);
    runUntilIdle();
    S::setCallAnswer(XJStoreCall::Query, XJCallAnswer::AtOnce);
    S::releaseHeld(XJStoreCall::Query);
    runUntilIdle();
    EXPECT_EQ(groups(), (std::vector<std::string>{"Dec 20, 2025 / Beta Clinic"}));
    EXPECT_EQ(provider->numberOfDisplayItemsForGroupAtIndex(0), 1 + 3);
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(provider->pagingContext()->hasMoreData);
}

TEST_F(QVMedicalRecordDisplayItemProviderTest, ExpandingACommittedCategoryCommitsNoNewGroupAndCallsTheHandler) {
    std::vector<XJMedicalRecordRef> records;
    for (int i = 0; i < 10; ++i) records.push_back(conditionOn(beta, {2025, 12, 20}, "c" + std::to_string(i)));
    add(records);
    start();
    runUntilIdle();
    ASSERT_EQ(provider->numberOfGroups(), 1);
    ASSERT_EQ(provider->numberOfDisplayItemsForGroupAtIndex(0), 7);
    // Row 6 is the show-more row, after the title and five records. Expanding replaces it with the
    // other five, so the group grows from 7 rows to 1 + 10 = 11. The item holds its summary
    // weakly, and the locked reference lives until the call returns.
    provider->displayItemForIndexPath(0, 6)->categorySummary.lock()->showTruncatedRecords();
    runUntilIdle();
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(provider->numberOfGroups(), 1);
    EXPECT_EQ(provider->numberOfDisplayItemsForGroupAtIndex(0), 11);
}

}  // namespace
