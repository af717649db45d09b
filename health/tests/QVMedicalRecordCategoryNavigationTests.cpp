// What the records page opens on a tap, the activity each opened page
// leaves, the pages it rebuilds from a restored chain, and the feedback
// prompt of internal installs.

#include <gtest/gtest.h>

#include "health/QVAppStandIns.h"
#include "health/ViewControllers/Clinical/Account/QVClinicalSettingsViewController.h"
#include "health/ViewControllers/Clinical/DataProviders/QVMedicalRecordDisplayItemProvider.h"
#include "health/ViewControllers/Clinical/QVDocumentOverviewViewController.h"
#include "health/ViewControllers/Clinical/QVMedicalRecordCategoryViewController.h"
#include "health/ViewControllers/Clinical/QVMedicalRecordTimelineViewController.h"
#include "health/ViewControllers/Sources/QVSourceMessageViewController.h"
#include "health/Views/Clinical/QVClinicalOnboardingViews.h"
#include "health/tests/QVPageTestSupport.h"
#include "platform/core/KQSelector.h"
#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/diagnostics/RecordsOnboardingMetricEvent.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/log/KQLogTesting.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJHealthApp.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJInternalBugReportURL.h"
#include "platform/stores/health/XJMedicalRecord.h"
#include "platform/ui/UXAlertController.h"

namespace {

namespace T = XJHealthRecordsStoreTesting;
using Page = QVMedicalRecordCategoryViewController;
using Timeline = QVMedicalRecordTimelineViewController;
using Section = QVMedicalRecordCategorySection;

// Stands in for the classes the page reaches by name: records what it was asked.
class FakeNamed : public UXViewController {
    KQ_CLASS(FakeNamed, UXViewController)
public:
    static std::shared_ptr<FakeNamed> make() { return std::shared_ptr<FakeNamed>(new FakeNamed()); }
    // The dictionaries received, in order of arrival, so a test can check how many came as well as
    // what they held.
    std::vector<KQDictionary> onboarded;
};
// The registration lets a caller that knows only the class and method names reach this object. The
// handler takes the first argument as a dictionary and stores it.
KQ_REGISTER_CLASS(FakeNamed)
KQ_REGISTER_METHOD(FakeNamed, "onboardWithActivity:",
                   [](FakeNamed& self, const KQArray& arguments) { self.onboarded.push_back(arguments.get(0).dictionaryValue()); })

XJSampleRef conditionRecord(const XJClinicalAccountRef& account) {
    // The account's identifier and its clinical source tie the record to the seeded account.
    auto fields = T::recordFields(T::day(2025, 12, 3), "onsetDate", account->identifier());
    fields.fallbackDisplayString = "Asthma";
    fields.common.source = account->clinicalSource();
    return XJConditionRecord::make(fields, {});
}

// Replaces the factories of two classes made by name with ones that return FakeNamed objects, and
// keeps each object under its class name. A test can then count what the page created and compare
// it with what the page presents. The lists grow through a whole test, so a second login flow
// shows as a size of 2.
class QVMedicalRecordCategoryNavigationTest : public QVPageTest {
protected:
    void SetUp() override {
        QVPageTest::SetUp();
        for (const char* name : {"QVClinicalOnboardingOAuthNavigationViewController", "QVClinicalOnboardingManager"})
            saved_.emplace_back(name, QVExchangeNamedFactory(name, [this, name](const auto&) {
                                    auto made = FakeNamed::make();
                                    made_[name].push_back(made);
                                    return made;
                                }));
    }
    void TearDown() override {
        // Puts the earlier factories back while the fixture still exists; a replacement left
        // behind would write into a made_ that is gone.
        for (auto& [name, factory] : saved_) QVExchangeNamedFactory(name, factory);
        // The standard defaults are shared between tests, so the key set by the feedback test is
        // removed here after each one.
        KQUserDefaults::standardUserDefaults()->removeObjectForKey(kXJInternalSettingsKeyHideBugReportButton);
        QVPageTest::TearDown();
    }
    // The page on the navigation stack, reached from the activity root so that its reports count.
    std::shared_ptr<Page> show() {
        auto page = Page::initWithProfile(profile);
        auto root = std::dynamic_pointer_cast<QVUserActivityResponder>(profile->userActivityManager()->rootViewController());
        // The transition into the page is recorded before the push, so the page already belongs to
        // the activity chain when it appears and reports.
        profile->userActivityManager()->transitionActivityForResponderNewResponderTransitionDictionary(root, page, {});
        navigation->pushViewControllerAnimated(page, false);
        runUntilIdle();
        return page;
    }
    UXViewController* top() const { return navigation->topViewController().get(); }
    // The last level of the recorded chain: the transition into the page on top.
    KQDictionary lastTransition() const {
        // The entry before the last one: with four entries this reads index 2. Fewer than two give
        // an empty dictionary, and the check also keeps the subtraction from going below zero.
        const KQArray chain = profile->userActivityManager()->_activityChain();
        return chain.count() >= 2 ? chain.get(chain.count() - 2).dictionaryValue() : KQDictionary();
    }
    void tap(Page& page, Section kind, int64_t row) {
        // The index of a section depends on which sections are shown, so it is looked up by kind.
        // If the section is missing, the ASSERT leaves only this helper and nothing is selected;
        // the caller then finds the page still on top.
        auto section = page._tableViewSectionForCategorySection(kind);
        ASSERT_TRUE(section);
        page.tableViewDidSelectRowAtIndexPath(*page.tableView(), {*section, row});
    }
    std::map<std::string, std::vector<std::shared_ptr<FakeNamed>>> made_;
    std::vector<std::pair<std::string, QVNamedFactory>> saved_;
};

TEST_F(QVMedicalRecordCategoryNavigationTest, EachRowOpensItsPageAndLeavesItsActivity) {
    auto account = T::account("Clinic");
    T::seedAccount(account);
    // This one record makes Conditions the category with records, while Medications stays empty;
    // the table below expects a search bar for the first and none for the second.
    XJHealthStoreTesting::addObjects({conditionRecord(account)});
    const auto clinicalType = XJClinicalType::allTypes().front()->identifier();
    XJAuthorizationTesting::addRequest({XJSource::initWithNameBundleIdentifierIsApplication("Chart", "com.example.chart", true), {}, {}, {clinicalType}});
    // The app must be installed as well as have a request, since the row of an app that is gone
    // opens a message page instead.
    KQApplicationTesting::installApplication("com.example.chart");
    auto page = show();
    // The categories come sorted, so the test finds their positions by type. Row 0 is "all
    // records", which moves each category down by one: a category at index 2 is in row 3.
    const auto& categories = page->sortedCategories();
    const auto conditions = std::find_if(categories.begin(), categories.end(),
                                         [](const auto& c) { return c->categoryType() == QVMedicalRecordCategoryTypeConditions; });
    const auto medications = std::find_if(categories.begin(), categories.end(),
                                          [](const auto& c) { return c->categoryType() == QVMedicalRecordCategoryTypeMedications; });
    ASSERT_TRUE(conditions != categories.end() && medications != categories.end());

    struct Case {
        const char* name;
        Section kind;
        int64_t row;
        std::string opens;
        KQDictionary activity;  // empty: none recorded
        // The defaults fit the plain rows, so a case names only what differs. The app row is the
        // one case with another title mode.
        bool searchBar = false;
        int64_t largeTitle = 2;
    };
    const Case cases[] = {
        {"all records", Section::Categories, 0, "QVMedicalRecordTimelineViewController", {{QVMedicalRecordUserActivitySectionKey, int64_t{1}}}, true},
        {"a category with records", Section::Categories, int64_t(conditions - categories.begin()) + 1, "QVMedicalRecordTimelineViewController",
         {{QVMedicalRecordCategoryActivityKey, QVMedicalRecordCategoryTypeConditions}}, true},
        {"an empty category", Section::Categories, int64_t(medications - categories.begin()) + 1, "QVMedicalRecordTimelineViewController",
         {{QVMedicalRecordCategoryActivityKey, QVMedicalRecordCategoryTypeMedications}}, false},
        {"an account", Section::Accounts, 0, "QVMedicalRecordTimelineViewController", {}, true},
        {"settings", Section::Settings, 0, "QVClinicalSettingsViewController", {}},
        {"privacy", Section::Privacy, 0, "QVClinicalOnboardingLearnMoreViewController", {}},
        {"an app", Section::AppAuthorization, 0, "QVClinicalAuthorizationSettingsViewController",
         {{QVMedicalRecordCategoryAuthorizationBundleIdentifierKey, "com.example.chart"}}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Returns to the page before each case, without animation, so no case starts from the page
        // the last one opened.
        navigation->popToViewControllerAnimated(page, false);
        // Counted after the return and before the tap, so a difference can come only from the tap.
        auto before = profile->userActivityManager()->_activityChain().count();
        tap(*page, c.kind, c.row);
        runUntilIdle();
        // Stops here if nothing was opened, because the checks below would otherwise describe the
        // records page itself.
        ASSERT_NE(top(), page.get());
        EXPECT_EQ(top()->className(), c.opens);
        EXPECT_EQ(top()->navigationItem()->largeTitleDisplayMode(), c.largeTitle);
        if (auto timeline = dynamic_cast<Timeline*>(top())) { EXPECT_EQ(timeline->showSearchBar(), c.searchBar); }
        // An opened page that records an activity is checked by its last transition; for the
        // others the chain must keep its length.
        if (c.activity.count()) EXPECT_EQ(lastTransition(), c.activity);
        else EXPECT_EQ(profile->userActivityManager()->_activityChain().count(), before);
    }
    navigation->popToViewControllerAnimated(page, false);
    // The loop does not look at titles, so the first row is opened once more for its title.
    tap(*page, Section::Categories, 0);
    EXPECT_EQ(top()->navigationItem()->title(), XJHealthInterfaceClinicalLocalizedString("ALL_RECORDS"));
}

TEST_F(QVMedicalRecordCategoryNavigationTest, AddingAnAccountPostsItsMetricAndPresentsTheLoginFlowWhichTheCardOpensWithout) {
    T::seedAccount(T::account("Clinic"));
    auto page = show();
    // Clears the metrics after the page is up, so that the count below covers the tap alone.
    KQDiagnosticsTesting::reset();
    // One account is seeded and fills row 0, which makes row 1 the row for adding another.
    tap(*page, Section::Accounts, 1);
    runUntilIdle();
    ASSERT_EQ(made_["QVClinicalOnboardingOAuthNavigationViewController"].size(), 1u);
    EXPECT_EQ(page->presentedViewController(), made_["QVClinicalOnboardingOAuthNavigationViewController"][0]);
    auto metrics = KQDiagnosticsTesting::submittedMetrics(RecordsOnboardingMetricIdentifier);
    ASSERT_EQ(metrics.size(), 1u);
    EXPECT_EQ(std::dynamic_pointer_cast<RecordsOnboardingMetricEvent>(metrics[0].record)->stepType(), 1u);
    // The login flow is taken down first, so the later presentations do not meet one still on
    // screen.
    page->dismissViewControllerAnimatedCompletion(false, nullptr);
    runUntilIdle();

    // Without accounts the next page is in the state that offers the card.
    T::resetAccounts();
    auto card = show();
    auto cell = QVMedicalRecordPathmateCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "card");
    // The cell is made by hand and handed to the delegate method, so the button's effect is tested
    // without finding the card in the table.
    card->medicalRecordPathmateCellDidTapGetStartedButton(*cell);
    runUntilIdle();
    // Two in total: one from the row and one from the card.
    EXPECT_EQ(made_["QVClinicalOnboardingOAuthNavigationViewController"].size(), 2u);
    // Still the one metric from the row: the card opens the same flow but posts nothing.
    EXPECT_EQ(KQDiagnosticsTesting::submittedMetrics(RecordsOnboardingMetricIdentifier).size(), 1u);
    card->dismissViewControllerAnimatedCompletion(false, nullptr);
    runUntilIdle();
    card->medicalRecordPathmateCellDidTapLearnMoreButton(*cell);
    runUntilIdle();
    auto presented = kq::as<XJNavigationController>(card->presentedViewController());
    // The page comes inside a navigation controller of its own, so the class is checked on that
    // controller's first page.
    ASSERT_TRUE(presented);
    EXPECT_EQ(presented->viewControllers().at(0)->className(), "QVClinicalOnboardingLearnMoreViewController");
    EXPECT_EQ(presented->viewControllers().at(0)->navigationItem()->largeTitleDisplayMode(), 2);
}

TEST_F(QVMedicalRecordCategoryNavigationTest, UnknownRecordsReReadTheirCountAndDocumentsOpenWithoutAccountsToo) {
    // Without accounts the documents row is row 1 of the only section.
    auto page = Page::initWithProfile(profile);
    // Pushed directly instead of through show(), because this part checks only which page opens
    // and not the activity it leaves.
    navigation->pushViewControllerAnimated(page, false);
    runUntilIdle();
    page->tableViewDidSelectRowAtIndexPath(*page->tableView(), {0, 1});
    runUntilIdle();
    EXPECT_EQ(top()->className(), "QVDocumentOverviewViewController");

    auto account = T::account("Clinic");
    T::seedAccount(account);
    auto fields = T::recordFields(T::day(2024, 5, 3), "effectiveStartDate", account->identifier());
    auto unknown = XJUnknownRecord::make(fields, {});
    // The record is added before the second page is built, so its section for unknown records is
    // there to be tapped.
    XJHealthStoreTesting::addObjects({unknown});
    auto withAccount = show();
    ASSERT_TRUE(withAccount->_tableViewSectionForCategorySection(Section::UnknownRecords));
    const auto section = *withAccount->_tableViewSectionForCategorySection(Section::UnknownRecords);
    // The tap reads the count again before it opens anything, so the timeline appears only after
    // the wait.
    withAccount->tableViewDidSelectRowAtIndexPath(*withAccount->tableView(), {section, 0});
    runUntilIdle();
    auto timeline = dynamic_cast<Timeline*>(top());
    ASSERT_TRUE(timeline);
    EXPECT_EQ(timeline->category()->categoryType(), QVMedicalRecordCategoryTypeOtherRecords);
    EXPECT_FALSE(timeline->showSearchBar());
    EXPECT_EQ(lastTransition(), (KQDictionary{{QVMedicalRecordUserActivitySectionKey, int64_t{2}}}));

    // Gone meanwhile: the row (still shown) opens nothing.
    navigation->popToViewControllerAnimated(withAccount, false);
    // Deletes the record behind the page's back and lets the deletion finish before the tap.
    profile->healthStore()->deleteObjectOptionsWithCompletion(unknown, 0, nullptr);
    runUntilIdle();
    // Calls the handler itself, so the check does not need the section to be found again after the
    // deletion. The new count is zero, and the page stays on top.
    withAccount->_handleTappingAtUnknownRecordsCell();
    runUntilIdle();
    EXPECT_EQ(top(), withAccount.get());
}

TEST_F(QVMedicalRecordCategoryNavigationTest, RestoringPushesCategoriesStillAndSectionsAnimatedAndLogsWhatItCannotFind) {
    KQLogCapture log;
    T::seedAccount(T::account("Clinic"));
    auto page = show();
    // Reads the captured log again on each call, so it includes lines written since the last one.
    auto errors = [&] {
        std::vector<std::string> lines;
        for (const auto& line : log.linesAtLevel(KQLogLevel::Error)) lines.push_back(line.fullText);
        return lines;
    };
    // Two results mean that nothing was opened, and the test keeps them apart: this empty
    // responder, when a target cannot be found and an error is logged, and null, when the chain
    // simply ends.
    auto empty = std::static_pointer_cast<QVUserActivityResponder>(QVEmptyUserActivityResponder::emptyUserActivityResponder());

    auto next = page->applyTransitionActivity({{QVMedicalRecordCategoryActivityKey, QVMedicalRecordCategoryTypeConditions}});
    // Asked before the queue runs, since a finished animation would leave no coordinator either
    // and the check would pass for the wrong reason.
    EXPECT_FALSE(navigation->transitionCoordinator());
    ASSERT_TRUE(dynamic_cast<Timeline*>(top()));
    // The responder returned is the page just pushed, so the next link of a restored chain is
    // applied to that page.
    EXPECT_EQ(next, std::dynamic_pointer_cast<QVUserActivityResponder>(navigation->topViewController()));
    runUntilIdle();

    navigation->popToViewControllerAnimated(page, false);
    next = page->applyTransitionActivity({{QVMedicalRecordUserActivitySectionKey, int64_t{1}}});
    // The section route animates, so a transition is under way at this point; the category route
    // above had none.
    EXPECT_TRUE(navigation->transitionCoordinator());
    runUntilIdle();
    EXPECT_EQ(next, std::dynamic_pointer_cast<QVUserActivityResponder>(navigation->topViewController()));

    // No unknown records: the chain ends. A section of no kind: it ends too.
    navigation->popToViewControllerAnimated(page, false);
    // No unknown record has been seeded, so section 2 has nothing to show. Section 7 matches no
    // kind. Both give null and leave the stack as it was.
    EXPECT_EQ(page->applyTransitionActivity({{QVMedicalRecordUserActivitySectionKey, int64_t{2}}}), nullptr);
    EXPECT_EQ(page->applyTransitionActivity({{QVMedicalRecordUserActivitySectionKey, int64_t{7}}}), nullptr);
    EXPECT_EQ(top(), page.get());

    struct Lost {
        KQDictionary activity;
        std::string logs;
    };
    // The three ways to miss: a category the page does not list, a bundle identifier with no
    // matching request, and a section value of 0. Each must log its own line and return the empty
    // responder.
    for (const auto& lost : {Lost{{{QVMedicalRecordCategoryActivityKey, QVMedicalRecordCategoryTypeOtherRecords}}, "Cannot push view for unknown category 8"},
                             Lost{{{QVMedicalRecordCategoryAuthorizationBundleIdentifierKey, "com.example.none"}},
                                  "Unable to retrieve source with bundle identifier com.example.none requesting clinical types"},
                             Lost{{{"_DisplayCategoryPushDataActivityKey", int64_t{0}}}, "Cannot push view for unknown activity section 0"}}) {
        SCOPED_TRACE(lost.logs);
        EXPECT_EQ(page->applyTransitionActivity(lost.activity), empty);
        const auto lines = errors();
        // Searches all error lines instead of the last one, because the capture runs through the
        // whole loop; the texts differ, so one case cannot pass on another's line.
        EXPECT_NE(std::find(lines.begin(), lines.end(), lost.logs), lines.end());
        EXPECT_EQ(top(), page.get());
    }
}

TEST_F(QVMedicalRecordCategoryNavigationTest, ARemovedAppOpensTheMessagePageWithoutActivityAndARestoredOneItsSettings) {
    T::seedAccount(T::account("Clinic"));
    const auto clinicalType = XJClinicalType::allTypes().front()->identifier();
    // Both apps have a request but only the second is installed below. The page must list the two
    // of them, and the difference shows only on opening.
    XJAuthorizationTesting::addRequest({XJSource::initWithNameBundleIdentifierIsApplication("Gone", "com.example.gone", true), {}, {}, {clinicalType}});
    XJAuthorizationTesting::addRequest({XJSource::initWithNameBundleIdentifierIsApplication("Chart", "com.example.chart", true), {}, {}, {clinicalType}});
    KQApplicationTesting::installApplication("com.example.chart");
    auto page = show();
    ASSERT_EQ(page->authorizationSources()->size(), 2u);
    // The order of the sources is not taken for granted: whichever of the two positions does not
    // hold the removed app must hold the other.
    const size_t gone = page->authorizationSources()->at(0)->bundleIdentifier() == "com.example.gone" ? 0 : 1;

    KQLogCapture log;
    // The message page is not something to restore, so the chain must be as long after the tap as
    // it is here.
    const auto before = profile->userActivityManager()->_activityChain().count();
    tap(*page, Section::AppAuthorization, int64_t(gone));
    runUntilIdle();
    EXPECT_EQ(top()->className(), "QVSourceMessageViewController");
    EXPECT_EQ(profile->userActivityManager()->_activityChain().count(), before);
    // Asserted because the next line takes the last element, which an empty list does not have.
    ASSERT_FALSE(log.linesAtLevel(KQLogLevel::Error).empty());
    // rfind with position 0 tests for a prefix, so the text that follows it in the line is left
    // open.
    EXPECT_EQ(log.linesAtLevel(KQLogLevel::Error).back().publicText.rfind("Failed to fetch app bundle for source", 0), 0u)
        << log.linesAtLevel(KQLogLevel::Error).back().publicText;

    navigation->popToViewControllerAnimated(page, false);
    // Restoring goes by bundle identifier and not by row, and returns the settings page as the
    // next responder.
    auto next = page->applyTransitionActivity({{QVMedicalRecordCategoryAuthorizationBundleIdentifierKey, "com.example.chart"}});
    EXPECT_EQ(top()->className(), "QVClinicalAuthorizationSettingsViewController");
    EXPECT_EQ(next, std::dynamic_pointer_cast<QVUserActivityResponder>(navigation->topViewController()));
}

TEST_F(QVMedicalRecordCategoryNavigationTest, AnOnboardingActivityGoesToOneManagerAndOtherChangesAreIgnored) {
    auto page = show();
    // A change without the onboarding key must not even create a manager.
    page->applyChangeActivity({{"other", int64_t{1}}});
    EXPECT_TRUE(made_["QVClinicalOnboardingManager"].empty());
    const KQDictionary onboarding{{XJOnboardingActivityKey, KQDictionary{{"gateway", "gw-1"}}}};
    // Sent twice on purpose: the first creates the manager, the second must reuse it. One manager
    // with both dictionaries in its list shows that nothing was dropped or sent to a second one.
    page->applyChangeActivity(onboarding);
    page->applyChangeActivity(onboarding);
    ASSERT_EQ(made_["QVClinicalOnboardingManager"].size(), 1u);
    EXPECT_EQ(page->deepLinkOnboardingManager(), made_["QVClinicalOnboardingManager"][0]);
    EXPECT_EQ(made_["QVClinicalOnboardingManager"][0]->onboarded, (std::vector<KQDictionary>{onboarding, onboarding}));
}

TEST_F(QVMedicalRecordCategoryNavigationTest, ThePageRecordsItsOwnActivityOnEveryAppearance) {
    auto page = show();
    const KQArray chain = profile->userActivityManager()->_activityChain();
    ASSERT_GE(chain.count(), 1u);
    // The current node belongs to the responder that reported last, so it tells which page
    // recorded itself most recently.
    EXPECT_EQ(profile->userActivityManager()->currentNode()->responder(), std::dynamic_pointer_cast<QVUserActivityResponder>(page));
    EXPECT_TRUE(profile->userActivityManager()->indexedActivities().contains(XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS")));

    // A page over it records itself; back on screen, the records page records itself again.
    auto over = std::make_shared<QVTestActivityRoot>();
    // As in show(), the transition is recorded before the push, so that the covering page's own
    // report counts.
    profile->userActivityManager()->transitionActivityForResponderNewResponderTransitionDictionary(page, over, {});
    navigation->pushViewControllerAnimated(over, false);
    runUntilIdle();
    ASSERT_EQ(profile->userActivityManager()->currentNode()->responder(), std::dynamic_pointer_cast<QVUserActivityResponder>(over));
    navigation->popViewControllerAnimated(false);
    runUntilIdle();
    // No transition is recorded for the way back; the page becomes current again just by
    // appearing.
    EXPECT_EQ(profile->userActivityManager()->currentNode()->responder(), std::dynamic_pointer_cast<QVUserActivityResponder>(page));
}

TEST_F(QVMedicalRecordCategoryNavigationTest, TheFeedbackButtonShowsOnlyOnInternalInstallsWithTheSettingOffAndFilesAReport) {
    struct Case {
        bool internal, hidden, button;
    };
    // An install that is not internal has no button even with the setting off, and an internal one
    // loses it when the setting is on.
    for (const auto& c : {Case{false, false, false}, Case{true, true, false}, Case{true, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.internal << c.hidden);
        // Install kind and setting are both in place before show(), which builds a new page for
        // each case.
        XJHealthStoreTesting::setInstallBehavior(c.internal, false, false, false);
        KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(c.hidden), kXJInternalSettingsKeyHideBugReportButton);
        auto page = show();
        auto button = page->navigationItem()->rightBarButtonItem();
        ASSERT_EQ(button != nullptr, c.button);
        // The cases without a button end here; all that follows concerns the prompt.
        if (!button) continue;
        ASSERT_TRUE(button->image());
        EXPECT_FALSE(button->image()->isPlaceholder()) << "the bug-report glyph is one the app has";
        button->_tap();
        runUntilIdle();
        auto alert = kq::as<UXAlertController>(page->presentedViewController());
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "Rivora Records Feedback");
        EXPECT_EQ(alert->message(), "Please let us know how we can improve Clinical Rivora Records.");
        // Two actions, with the one that files the report first and cancel second.
        ASSERT_EQ(alert->actions().size(), 2u);
        EXPECT_EQ(alert->actions()[0]->title(), "File Snagbook");
        EXPECT_EQ(alert->actions()[1]->style(), UXAlertActionStyle::Cancel);
        // Installs an app that claims the report scheme, so that opening the URL has a receiver
        // and the request can succeed.
        KQApplicationTesting::installApplication("com.orvane.snagbook", {XJBugReporterURLSchemeDefault});
        // Earlier requests may be in the list, so the size is noted just before the tap and
        // exactly one more is expected.
        const size_t opened = KQApplicationTesting::requests().size();
        EXPECT_TRUE(alert->_tapActionTitled("File Snagbook"));
        runUntilIdle();
        const auto requests = KQApplicationTesting::requests();
        ASSERT_EQ(requests.size(), opened + 1);
        EXPECT_TRUE(requests.back().succeeded);
        auto url = KQURL::URLWithString(requests.back().url);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->scheme(), XJBugReporterURLSchemeDefault);
        EXPECT_EQ(url->queryValue("componentID"), XJBugReporterHealthRecordsFeedbackComponentDefault);
        // The values are percent-encoded in the URL and are decoded before comparing; the title,
        // for one, holds brackets and a trailing space. A missing parameter reads as empty and so
        // fails, because each expected value has text.
        for (auto [name, value] : {std::pair{"title", "[HealthRecordsFeedback] "}, std::pair{"classification", "0"},
                                   std::pair{"reproducibility", "0"}, std::pair{"autoDiagnostics", "2"}})
            EXPECT_EQ(KQURL::percentDecode(url->queryValue(name).value_or("")), value) << name;
        // Only a phrase of the description is looked for, so the rest of its wording can change
        // without breaking the test.
        EXPECT_NE(KQURL::percentDecode(url->queryValue("description").value_or("")).find("health database"), std::string::npos);
    }
}

}  // namespace
