// The timeline page: the account's source and reconnect rows, the search bar
// and its throttled, current-text-only search, the empty state, the metric
// and the provider's information address, which opens only as a web page.

#include <gtest/gtest.h>

#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Clinical/Account/QVClinicalAccountDetailsViewController.h"
#include "health/ViewControllers/Clinical/QVMedicalRecordTimelineViewController.h"
#include "health/ViewControllers/Clinical/QVMedicalRecordDetailViewController.h"
#include "health/Views/Clinical/QVMedicalRecordTimelineHeaderView.h"
#include "health/tests/QVPageTestSupport.h"
#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/diagnostics/RecordsCategoryInteractionMetricEvent.h"
#include "platform/log/KQLogTesting.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJMedicalRecord.h"
#include "platform/stores/health/XJMedicalRecordSearchController.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXSearchController.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXContentUnavailableView.h"

namespace {

namespace T = XJHealthRecordsStoreTesting;
using Page = QVMedicalRecordTimelineViewController;
using Provider = QVMedicalRecordDisplayItemProvider;

// Makes an asthma record dated on the given day of December 2025 and tied to the account by both
// its identifier and its source. Records made with the same day fall into one group on the
// timeline; different days give several.
XJMedicalRecordRef condition(const XJClinicalAccountRef& account, int day) {
    auto fields = T::recordFields(T::day(2025, 12, day), "onsetDate", account->identifier());
    fields.fallbackDisplayString = "Asthma";
    fields.common.source = account->clinicalSource();
    return XJConditionRecord::make(fields, {});
}

// The title names the account alone; the gateway and brand stay "Clinic". A null informationURL
// gives a gateway without an address, and the state decides whether the page offers to reconnect.
XJClinicalAccountRef accountWithLink(int64_t state, std::optional<std::string> informationURL, const std::string& title = "Clinic") {
    XJClinicalGateway::Fields fields;
    fields.externalID = "gw";
    fields.title = "Clinic";
    fields.brand = XJClinicalBrand::brandWithExternalIDTitle("brand-gw", "Clinic");
    fields.informationURL = std::move(informationURL);
    return T::account(title, {}, {}, state, XJClinicalGateway::gatewayWithFields(fields));
}

// Pages are pushed on the fixture's navigation controller and left to settle before a test looks
// at them. Accounts and records must be seeded before that, because the page reads them as it
// loads.
class QVMedicalRecordTimelinePageTest : public QVPageTest {
protected:
    // The scripted search answer is shared by the whole process, so it is cleared here; otherwise
    // it would reach the next test.
    void TearDown() override {
        XJMedicalRecordSearchTesting::reset();
        QVPageTest::TearDown();
    }
    // The push is not animated, and the run until idle lets pending queries and table updates
    // finish, so callers can read rows straight away.
    std::shared_ptr<Page> show(std::shared_ptr<Page> page) {
        navigation->pushViewControllerAnimated(page, false);
        runUntilIdle();
        return page;
    }
    static bool hasSearchBar(Page& page) { return UXNavigationItemSearchController(*page.navigationItem()) != nullptr; }
    // The addresses handed to the application while `action` ran.
    std::vector<std::string> openedDuring(const std::function<void()>& action) {
        // The application's list of opened addresses keeps growing, so its length is noted first
        // and just the tail is returned. With two addresses before and three after, the result
        // holds the third. The list is read once the queue is idle, so that an open which was put
        // off is counted too.
        const size_t before = UXApplicationTesting::openedURLs().size();
        action();
        runUntilIdle();
        auto all = UXApplicationTesting::openedURLs();
        return {all.begin() + long(before), all.end()};
    }
};

// An account in error has two rows placed First and Last, so they look like one card; a healthy
// one has a single row placed Single. The pair must also act as one card, which is why the
// highlight is checked as well as the layout.
TEST_F(QVMedicalRecordTimelinePageTest, AnAccountInErrorShowsSourceAndReconnectRowsThatHighlightTogether) {
    struct Case {
        int64_t state;
        int64_t rows;
        QVMedicalRecordCellPlacement sourcePlacement;
    };
    for (const auto& c : {Case{XJClinicalAccountStateError, 2, QVMedicalRecordCellPlacementFirst},
                          Case{XJClinicalAccountStateGateway, 1, QVMedicalRecordCellPlacementSingle}}) {
        SCOPED_TRACE(c.state);
        auto account = accountWithLink(c.state, std::nullopt);
        T::seedAccount(account);
        auto page = show(Page::initWithProfileAccountShowInitialSearchBar(profile, account, true));
        auto& table = *page->tableView();
        ASSERT_EQ(table.numberOfRowsInSection(0), c.rows);
        auto source = kq::as<QVMedicalRecordTimelineSourceCell>(table.cellForRowAtIndexPath({0, 0}));
        ASSERT_TRUE(source);
        EXPECT_EQ(source->intendedPlacement(), c.sourcePlacement);
        EXPECT_EQ(source->hasConnectionError(), c.state == XJClinicalAccountStateError);
        // The account's own section holds no record group, so it gets no header height.
        EXPECT_EQ(page->tableViewHeightForHeaderInSectionOfTable(table, 0), 0.0);
        if (c.rows == 2) {
            auto reconnect = kq::as<QVMedicalRecordTimelineReconnectCell>(table.cellForRowAtIndexPath({0, 1}));
            ASSERT_TRUE(reconnect);
            EXPECT_EQ(reconnect->intendedPlacement(), QVMedicalRecordCellPlacementLast);
            // The driver reports false when the table refuses the selection; the row still has its
            // own controls.
            EXPECT_FALSE(UXTestDriver::selectRow(table, {0, 1})) << "the reconnect row takes no tap of its own";
        }
        // A finger on the source row highlights the pair as one card until it lifts.
        ASSERT_TRUE(UXTableViewPressRow(table, {0, 0}));
        // The expected count follows the number of rows: both in the error case, one otherwise.
        // Highlighting just the touched row would give 1 instead of 2.
        EXPECT_EQ(table._indexPathsForHighlightedRows().size(), size_t(c.rows));
        ASSERT_TRUE(UXTableViewLiftRow(table));
        EXPECT_TRUE(table._indexPathsForHighlightedRows().empty());
        runUntilIdle();
        // Lifting the finger completes the tap, which opens the account details.
        EXPECT_TRUE(kq::as<QVClinicalAccountDetailsViewController>(navigation->topViewController()));
        navigation->popToRootViewControllerAnimated(false);
        runUntilIdle();
        // The next pass seeds another account, so this one is removed first and the stack is back
        // at its root.
        T::resetAccounts();
    }
}

// The account's long title becomes the header's subtitle. A fixed header height would cut it off
// or let it run over the first row.
TEST_F(QVMedicalRecordTimelinePageTest, AGroupHeaderIsAsTallAsItsWrappedSubtitleNeeds) {
    auto account = accountWithLink(XJClinicalAccountStateGateway, std::nullopt,
                                   "Cedar Valley Regional Medical Center and Associated Community Clinics of the North");
    T::seedAccount(account);
    XJHealthStoreTesting::addObjects({condition(account, 3)});
    auto page = show(Page::initWithProfileShowInitialSearchBar(profile, true));
    auto& table = *page->tableView();
    // The width is narrowed before the header is asked for, so that wrapping and height are both
    // worked out for 320 points.
    table.setFrame({0, 0, 320, 600});
    ASSERT_EQ(table.numberOfSections(), 1);
    auto header = kq::as<QVMedicalRecordTimelineHeaderView>(table.headerViewForSection(0));
    ASSERT_TRUE(header);
    ASSERT_EQ(header->subtitle(), account->title());
    // The width is fixed and the height is left for the header to answer, which makes the header
    // itself the source of the expected value.
    const double needed = header->sizeThatFits({320, 0}).height;
    EXPECT_GT(needed, 90.0) << "the subtitle wraps";
    // The table must reserve exactly that height; the row check below then shows that the space
    // lies above the first row and not over it.
    EXPECT_DOUBLE_EQ(table.rectForHeaderInSection(0).height(), needed);
    EXPECT_GE(table.rectForRowAtIndexPath({0, 0}).y(), needed) << "the first row starts below the whole header";
}

// The same record is opened from both kinds of page. Both lead to the detail page; the difference
// lies in the back button item.
TEST_F(QVMedicalRecordTimelinePageTest, RecordsOpenTheirDetailWithABackTitleOnlyOnAccountPages) {
    auto account = accountWithLink(XJClinicalAccountStateGateway, std::nullopt);
    T::seedAccount(account);
    XJHealthStoreTesting::addObjects({condition(account, 3)});
    for (bool accountPage : {true, false}) {
        SCOPED_TRACE(accountPage);
        auto page = show(accountPage ? Page::initWithProfileAccountShowInitialSearchBar(profile, account, true)
                                     : Page::initWithProfileShowInitialSearchBar(profile, true));
        auto& table = *page->tableView();
        // On an account page section 0 holds the source rows, so record groups start at section 1.
        // The display item provider counts groups alone, so table section 1 is group 0 there,
        // while on the all-records page the two numbers agree.
        const int64_t first = accountPage ? 1 : 0;
        ASSERT_GT(table.numberOfSections(), first);
        std::optional<UXIndexPath> recordRow;
        // A group also has rows without a record, such as its headings, so the first row that
        // carries a record is looked up instead of assumed.
        for (int64_t row = 0; row < table.numberOfRowsInSection(first) && !recordRow; ++row) {
            auto item = page->displayItemProvider()->displayItemForIndexPath(first - (accountPage ? 1 : 0), row);
            if (item && item->medicalRecord) recordRow = UXIndexPath{first, row};
        }
        ASSERT_TRUE(recordRow);
        EXPECT_TRUE(UXTestDriver::selectRow(table, *recordRow));
        runUntilIdle();
        EXPECT_TRUE(kq::as<QVMedicalRecordDetailViewController>(navigation->topViewController()));
        const auto& back = page->navigationItem()->backBarButtonItem();
        // The item is set on the page being left, because a navigation bar takes the back title
        // from the page underneath.
        EXPECT_EQ(back != nullptr, accountPage);
        if (back) {
            EXPECT_EQ(back->title(), QVLocalizedString("BACK"));
        }
        navigation->popToRootViewControllerAnimated(false);
        runUntilIdle();
    }
}

// The flag passed at creation is a first guess; the records that turn up decide. It is tried both
// ways: true with no records ends without a bar, false with a record ends with one.
TEST_F(QVMedicalRecordTimelinePageTest, TheSearchBarFollowsTheRecordsButNeverShowsForUnknownRecords) {
    auto account = accountWithLink(XJClinicalAccountStateGateway, std::nullopt);
    T::seedAccount(account);
    auto conditions = Provider::supportedRecordCategoriesByCategoryType().at(QVMedicalRecordCategoryTypeConditions);
    auto empty = show(Page::initWithProfileCategoryShowInitialSearchBar(profile, conditions, true));
    EXPECT_FALSE(hasSearchBar(*empty));
    // Neither the navigation item nor the page keeps a search controller, so no hidden bar is left
    // behind.
    EXPECT_FALSE(empty->navigationSearchController());
    // With nothing to list, the table's background says so; once a record exists the background
    // must be gone, as checked further down.
    auto unavailable = kq::as<UXContentUnavailableView>(empty->tableView()->backgroundView());
    ASSERT_TRUE(unavailable);
    EXPECT_EQ(unavailable->title(), QVLocalizedString("CHART_NO_DATA"));

    // Opened without a bar (its count was 0 then), it shows one once records arrive.
    XJHealthStoreTesting::addObjects({condition(account, 4)});
    auto page = show(Page::initWithProfileCategoryShowInitialSearchBar(profile, conditions, false));
    EXPECT_TRUE(hasSearchBar(*page));
    EXPECT_FALSE(page->tableView()->backgroundView());

    // The unknown category is opened with the flag set to true and still gets no bar. It has no
    // record search controller either, so there is nothing that could answer a query.
    auto unknown = show(Page::initWithProfileCategoryShowInitialSearchBar(profile, Provider::unknownRecordCategory(), true));
    EXPECT_FALSE(hasSearchBar(*unknown));
    EXPECT_FALSE(unknown->medicalRecordSearchController());
}

// The page presents its own search, over its own content, and a drag of the timeline puts the keyboard away.
TEST_F(QVMedicalRecordTimelinePageTest, ThePageHoldsItsSearchAndADragOfTheTimelineEndsTheTyping) {
    auto account = accountWithLink(XJClinicalAccountStateGateway, std::nullopt);
    T::seedAccount(account);
    XJHealthStoreTesting::addObjects({condition(account, 3), condition(account, 9), condition(account, 20)});
    auto page = show(Page::initWithProfileAccountShowInitialSearchBar(profile, account, true));
    auto search = page->navigationSearchController();
    ASSERT_TRUE(search);
    // Defining the presentation context keeps the search inside this page, and not obscuring the
    // background keeps the filtered rows visible and touchable while typing.
    EXPECT_TRUE(UXViewControllerDefinesPresentationContext(*page));
    EXPECT_FALSE(search->obscuresBackgroundDuringPresentation());

    // A view can become first responder only inside a window, so the bar is added to one before
    // the search is activated.
    window->addSubview(search->searchBar());
    search->setActive(true);
    ASSERT_TRUE(search->searchBar()->isFirstResponder());
    const GRRect bounds = page->tableView()->bounds();
    // Touches are given in window coordinates, so the middle of the table is converted from the
    // table's own space, where scrolling shifts the origin.
    const GRPoint middle = page->tableView()->convertPointToView({bounds.midX(), bounds.midY()}, nullptr);
    UXTestDriver::touchDown(middle);
    // Two moves of 20 points make the touch a drag and not a tap; the keyboard must go as a result
    // of the drag.
    UXTestDriver::touchMove({middle.x, middle.y - 20});
    UXTestDriver::touchMove({middle.x, middle.y - 40});
    UXTestDriver::touchUp({middle.x, middle.y - 40});
    runUntilIdle();
    EXPECT_FALSE(search->searchBar()->isFirstResponder());
}

// Three rules are followed in one session: a search starts after typing pauses, its result is
// joined to the account filter, and an answer counts only if the text it was asked for is still in
// the bar.
TEST_F(QVMedicalRecordTimelinePageTest, SearchWaitsForTheLastChangeKeepsTheAccountAndDropsAnswersToOlderText) {
    auto account = accountWithLink(XJClinicalAccountStateGateway, std::nullopt);
    T::seedAccount(account);
    auto record = condition(account, 5);
    XJHealthStoreTesting::addObjects({record});
    auto page = show(Page::initWithProfileAccountShowInitialSearchBar(profile, account, true));
    auto search = page->navigationSearchController();
    ASSERT_TRUE(search);
    // The answer is scripted up front and names the seeded record, so any search that gets through
    // would produce a predicate.
    XJMedicalRecordSearchTesting::scriptAnswer(std::vector<KQUUID>{record->UUID()});

    search->_setSearchTextFromUser("as");
    advance(0.3);
    search->_setSearchTextFromUser("  ASTH ");
    // This is 0.7 seconds after the first change but 0.4 after the second. A timer that was not
    // restarted by the second change would have fired by now.
    advance(0.4);
    EXPECT_FALSE(page->searchPredicate());
    // Now 0.6 seconds have passed since the last change, so the search runs; the delay therefore
    // lies between 0.4 and 0.6 seconds.
    advance(0.2);
    runUntilIdle();
    ASSERT_TRUE(page->searchPredicate());
    // The account predicate has to stay in the combination. With the search predicate alone,
    // matches from other accounts would appear on this account's page.
    EXPECT_EQ(page->displayItemProvider()->filter(),
              KQPredicate::andPredicateWithSubpredicates({*page->accountPredicate(), *page->searchPredicate()}));

    search->_setSearchTextFromUser("");
    // Waiting 0.6 seconds is past the delay, so a search that was going to start would have
    // started.
    advance(0.6);
    EXPECT_FALSE(page->searchPredicate());
    EXPECT_EQ(page->displayItemProvider()->filter(), page->accountPredicate());
    // Only white space (an ideographic and a no-break space) is no query either.
    search->_setSearchTextFromUser("\xE3\x80\x80\xC2\xA0");
    advance(0.6);
    runUntilIdle();
    EXPECT_FALSE(page->searchPredicate()) << "white space alone searches nothing";
    EXPECT_EQ(page->displayItemProvider()->filter(), page->accountPredicate());

    // An answer for "old" arrives after the text was cleared: it is dropped.
    search->searchBar()->setText("old");
    // The handler is called directly, which skips the delay: the query for "old" goes out before
    // the text is cleared. The scripted answer still names the record, so taking it would set a
    // predicate that no longer matches the bar.
    page->_searchControllerHasQueryChange();
    search->searchBar()->setText("");
    page->_searchControllerHasQueryChange();
    runUntilIdle();
    EXPECT_FALSE(page->searchPredicate());

    // A failed search keeps what was there.
    XJMedicalRecordSearchTesting::scriptAnswer(std::nullopt);
    search->_setSearchTextFromUser("x");
    advance(0.6);
    runUntilIdle();
    // There was no predicate before the failed search, and there must be none after it.
    EXPECT_FALSE(page->searchPredicate());
}

// The metric is sent in both cases; the user's setting decides whether it says which category was
// opened.
TEST_F(QVMedicalRecordTimelinePageTest, TheMetricCarriesTheCategoryOnlyWithTheOptIn) {
    auto conditions = Provider::supportedRecordCategoriesByCategoryType().at(QVMedicalRecordCategoryTypeConditions);
    for (int64_t optIn : {0, 1}) {
        SCOPED_TRACE(optIn);
        // Cleared in each pass, so that exactly one metric is expected each time and the second
        // pass does not count the first.
        KQDiagnosticsTesting::reset();
        // The preference is written and given time to land before the page is shown, since the
        // page's appearance is what submits the metric.
        profile->healthStore()->setDaemonPreferenceValueForKeyCompletion(KQValue(optIn), kXJSettingsUserDefaultClinicalDataCollectionOptInKey,
                                                                         nullptr);
        runUntilIdle();
        show(Page::initWithProfileCategoryShowInitialSearchBar(profile, conditions, false));
        auto metrics = KQDiagnosticsTesting::submittedMetrics(RecordsCategoryInteractionMetricIdentifier);
        ASSERT_EQ(metrics.size(), 1u);
        auto event = std::dynamic_pointer_cast<RecordsCategoryInteractionMetricEvent>(metrics.front().record);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->type(), 0u);
        // Without the opt-in the field must be absent, not set to zero, because a zero could be
        // read as a category.
        EXPECT_EQ(event->hasCategoryId(), optIn == 1);
        if (optIn == 1) {
            EXPECT_EQ(event->categoryId(), OWDCategoryIDForCategoryType(QVMedicalRecordCategoryTypeConditions));
        }
    }
}

// Two controls open the address: the page's trouble-connecting button and the website button in
// the account page's source cell. Both are run over the same addresses, so a change to the scheme
// rule in one place but not the other shows up here.
TEST_F(QVMedicalRecordTimelinePageTest, AProviderAddressOpensOnlyAsAWebPage) {
    struct Case {
        std::optional<std::string> url;
        bool opens;
        const char* log;
    };
    const std::vector<Case> cases{
        {std::nullopt, false, "Error: gateway info URL is nil"},
        {"https://clinic.example/help", true, nullptr},
        {"HTTP://clinic.example/help", true, nullptr},
        {"javascript:alert(1)", false, "Refusing to open provider address"},
        {"settingshost:root=Privacy", false, "Refusing to open provider address"},
    };
    const std::vector<std::string> none;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.value_or("nil"));
        // Capture starts anew for each case, before the action, so a line logged by an earlier
        // case cannot satisfy this one.
        KQLogCapture capture;
        auto account = accountWithLink(XJClinicalAccountStateError, c.url);
        auto page = Page::initWithProfileAccountShowInitialSearchBar(profile, account, true);
        auto button = UXButton::initWithFrame({});
        // The whole list is compared, so an address opened twice or altered on the way fails as
        // well. The page does not need to be on screen for this.
        EXPECT_EQ(openedDuring([&] { page->_troubleConnecting(*button); }), c.opens ? std::vector<std::string>{*c.url} : none);
        if (c.log) {
            auto lines = capture.lines();
            // One line must hold the expected message and, when there is an address, must not
            // repeat it in the public part of the log, since it can tell which clinic a person
            // uses.
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const KQLogLine& l) {
                return l.publicText.find(c.log) != std::string::npos && (!c.url || l.publicText.find(*c.url) == std::string::npos);
            }));
        }

        // The account page's source header shows its website button only with an address.
        auto cell = QVClinicalAccountSourceCell::initWithReuseIdentifier("source");
        cell->setAccountDataProvider(account, profile->clinicalSourcesDataProvider());
        const auto& arranged = cell->stackView()->arrangedSubviews();
        const bool shown = std::find(arranged.begin(), arranged.end(), cell->webLinkButton()) != arranged.end();
        // Showing the button depends on having an address at all, not on its scheme. The refused
        // ones still show it, and the next check makes sure that tapping it opens nothing.
        EXPECT_EQ(shown, c.url.has_value());
        EXPECT_EQ(openedDuring([&] { cell->_handleWebLinkTapped(); }), c.opens ? std::vector<std::string>{*c.url} : none);
    }

    // An open the system refuses is logged without the address in clear.
    KQLogCapture capture;
    // The scripted false makes the system turn down an address whose scheme is allowed, which is
    // the one way to reach the failure message.
    UXApplicationTesting::scriptOpenURLResults({false});
    auto page = Page::initWithProfileAccountShowInitialSearchBar(profile, accountWithLink(XJClinicalAccountStateError, "https://a.example/x"), true);
    auto button = UXButton::initWithFrame({});
    page->_troubleConnecting(*button);
    runUntilIdle();
    auto lines = capture.lines();
    // Message and missing host must hold for the same line; the host alone is searched for, so a
    // shortened address would be caught too.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const KQLogLine& l) {
        return l.publicText.find("Error: failed to open gateway info URL") != std::string::npos &&
               l.publicText.find("a.example") == std::string::npos;
    }));
}

}  // namespace

namespace {

// The same rule drives both halves: ask for more once less than one screen of content lies below
// the visible part. On a short first page that is true from the start, with no scrolling.
TEST_F(QVMedicalRecordTimelinePageTest, AShortFirstPageAsksAtOnceAndScrollingAsksWithinAScreenOfTheEnd) {
    auto account = accountWithLink(XJClinicalAccountStateGateway, std::nullopt);
    T::seedAccount(account);
    XJHealthStoreTesting::addObjects({condition(account, 3), condition(account, 9), condition(account, 20)});

    // The screen is taller than three groups: the next page is asked for at once.
    auto shortPage = show(Page::initWithProfileShowInitialSearchBar(profile, true));
    EXPECT_GE(shortPage->displayItemProvider()->numberOfGroups(), 1);
    EXPECT_TRUE(shortPage->loadingNextPage());

    // A screen shorter than the content: nothing until less than a screen is left below.
    auto page = Page::initWithProfileShowInitialSearchBar(profile, true);
    // The page is not pushed through show, because both frames have to be small before the queue
    // runs. At full height the first page would count as short and ask at once.
    auto& table = *page->tableView();
    const double screen = 100;
    page->view()->setFrame({{0, 0}, {375, screen}});
    table.setFrame({{0, 0}, {375, screen}});
    runUntilIdle();
    const double content = UXTableViewContentHeight(table);
    // More than two screens of content leaves over one screen below the top position, which the
    // check right after depends on.
    ASSERT_GT(content, 2 * screen);
    EXPECT_FALSE(page->loadingNextPage());
    // What remains below is content - offset - screen, so here 101 points, one more than a screen:
    // no request yet.
    UXTableViewScrollToContentOffset(table, {0, content - 2 * screen - 1});
    EXPECT_FALSE(page->loadingNextPage());
    // Two points further down 99 remain, less than a screen, and the next page is asked for.
    UXTableViewScrollToContentOffset(table, {0, content - 2 * screen + 1});
    EXPECT_TRUE(page->loadingNextPage());
}

// A row of type 8 has no record but reveals the hidden ones. Other rows without a record must
// refuse the tap and leave the page where it is.
TEST_F(QVMedicalRecordTimelinePageTest, ShowMoreRevealsTheHiddenRowsAndOtherRowsWithoutARecordDoNothing) {
    auto account = accountWithLink(XJClinicalAccountStateGateway, std::nullopt);
    T::seedAccount(account);
    std::vector<XJObjectRef> many;
    // All records share one day, so they land in a single group, and one more than the threshold
    // is the smallest number that gets truncated.
    for (int i = 0; i < int(QVMedicalRecordCategorySummaryTruncationThreshold) + 1; ++i) many.push_back(condition(account, 7));
    XJHealthStoreTesting::addObjects(many);
    auto page = show(Page::initWithProfileShowInitialSearchBar(profile, true));
    auto& table = *page->tableView();
    ASSERT_EQ(table.numberOfSections(), 1);
    // Finds the first row whose item meets the condition, or nothing. It reads the provider afresh
    // on each call, so it can be used again after the rows have changed.
    auto rowOfType = [&](auto pred) -> std::optional<UXIndexPath> {
        for (int64_t row = 0; row < table.numberOfRowsInSection(0); ++row)
            if (auto item = page->displayItemProvider()->displayItemForIndexPath(0, row); item && pred(*item)) return UXIndexPath{0, row};
        return std::nullopt;
    };
    // Type 8 is excluded because it has no record either and yet takes taps.
    auto plain = rowOfType([](const QVMedicalRecordDisplayItem& i) { return !i.medicalRecord && i.displayItemType != 8; });
    ASSERT_TRUE(plain);
    auto top = navigation->topViewController();
    // The top page is compared afterwards as well, since a refused selection alone would not rule
    // out a push.
    EXPECT_FALSE(UXTestDriver::selectRow(table, *plain)) << "a row that opens nothing takes no tap";
    runUntilIdle();
    EXPECT_EQ(navigation->topViewController(), top);

    auto more = rowOfType([](const QVMedicalRecordDisplayItem& i) { return i.displayItemType == 8; });
    ASSERT_TRUE(more);
    const int64_t before = table.numberOfRowsInSection(0);
    EXPECT_TRUE(UXTestDriver::selectRow(table, *more));
    runUntilIdle();
    // The type 8 row itself goes away, so a higher count means that more rows came in than the one
    // that left.
    EXPECT_GT(table.numberOfRowsInSection(0), before);
    EXPECT_FALSE(rowOfType([](const QVMedicalRecordDisplayItem& i) { return i.displayItemType == 8; }));
}

}  // namespace

namespace {

// Each page is first announced to the activity manager and then shown. Category and all-records
// pages then leave one indexed activity under their title; an account page leaves none.
TEST_F(QVMedicalRecordTimelinePageTest, CategoryAndAllRecordsPagesRecordTheirActivityAndAccountPagesNone) {
    auto conditions = Provider::supportedRecordCategoriesByCategoryType().at(QVMedicalRecordCategoryTypeConditions);
    auto account = accountWithLink(XJClinicalAccountStateGateway, std::nullopt);
    T::seedAccount(account);
    auto all = Page::initWithProfileShowInitialSearchBar(profile, false);
    // The all-records page has no category to take a name from, so its navigation title is set to
    // a text that can be recognised in the index.
    all->navigationItem()->setTitle("Every record");
    struct Case {
        const char* name;
        std::shared_ptr<Page> page;
        std::optional<std::string> title;  // none: no activity
    };
    const auto& activities = profile->userActivityManager();
    auto root = std::dynamic_pointer_cast<QVUserActivityResponder>(activities->rootViewController());
    for (const auto& c : {Case{"category", Page::initWithProfileCategoryShowInitialSearchBar(profile, conditions, false), conditions->displayName()},
                          Case{"all records", all, std::string("Every record")},
                          Case{"account", Page::initWithProfileAccountShowInitialSearchBar(profile, account, false), std::nullopt}}) {
        SCOPED_TRACE(c.name);
        // Activities are cleared in each pass, so the count below belongs to this page alone.
        activities->_resetActivities();
        // The transition runs from the root responder to the page before the page is pushed, so
        // the manager knows the page by the time it appears.
        activities->transitionActivityForResponderNewResponderTransitionDictionary(root, c.page, {});
        navigation->popToRootViewControllerAnimated(false);
        show(c.page);
        EXPECT_EQ(activities->indexedActivities().size(), c.title ? 1u : 0u);
        // The title is the key in the index: the category's display name or the page's own title.
        if (c.title) { EXPECT_TRUE(activities->indexedActivities().contains(*c.title)); }
        // Restoration goes on with the page itself.
        EXPECT_EQ(c.page->applyTransitionActivity({}), std::static_pointer_cast<QVUserActivityResponder>(c.page));
    }
}

}  // namespace
