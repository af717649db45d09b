// The clinical sources data provider: accounts for display, sources and
// owners, logos with the monogram fallback, login sheets and relogin by
// gateway status; with the brand logos, monograms and login sheet it uses.

#include <gtest/gtest.h>

#include "health/ViewControllers/Clinical/DataProviders/QVClinicalSourcesDataProvider.h"
#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/diagnostics/RecordsOnboardingMetricEvent.h"
#include "platform/kits/healthinterface/XJBrandImageManager.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJUIMetricColors.h"
#include "platform/log/KQLogTesting.h"
#include "platform/net/KQURLSession.h"
#include "platform/stores/contacts/PCMonogrammer.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXActivityTypes.h"

namespace {

namespace T = XJHealthRecordsStoreTesting;

// Runs the provider against a records store whose accounts, gateways and failures are set up
// through the testing namespace. Results come back either from a blocking call or through a
// completion, and tests of the second kind drain the queue before they look. Failures turn into
// empty lists, null or a monogram, plus lines in the error log that the tests count. The seeded
// accounts, the armed failures, the shared sheet delegate and the log all live outside the
// provider, so the order of seeding, arming, calling and clearing matters.
class QVClinicalSourcesDataProviderTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // Assertions have to throw here, so that a refused parameter arrives as a
        // KQAssertionFailure that a test can catch and read.
        setAssertionsThrow(true);
        records = XJHealthRecordsStore::initWithHealthStore(XJHealthStore::init());
        provider = QVClinicalSourcesDataProvider::initWithHealthRecordsStore(records);
    }
    // Collects the full text rather than the public part, so details such as an error's domain can
    // be checked. Lines add up over a test until the log is cleared, so a count covers everything
    // since the last clear.
    std::vector<std::string> errorLines() {
        std::vector<std::string> lines;
        for (const auto& line : log().linesAtLevel(KQLogLevel::Error)) lines.push_back(line.fullText);
        return lines;
    }
    // Joins title and subtitle with a slash, so an account without a subtitle still shows as
    // "Alpha/" and both sort keys can be compared in one string.
    static std::vector<std::string> titles(const std::vector<XJClinicalAccountRef>& accounts) {
        std::vector<std::string> out;
        for (const auto& a : accounts) out.push_back(a->title() + "/" + a->subtitle());
        return out;
    }
    std::shared_ptr<XJHealthRecordsStore> records;
    std::shared_ptr<QVClinicalSourcesDataProvider> provider;
};

TEST_F(QVClinicalSourcesDataProviderTest, AccountsComeByTitleThenSubtitleIgnoringCaseAndAccessedOnesOnTheMainQueue) {
    // The date marks an account as fetched before; "Beta" with "east" has none and drops out of
    // the accessed list. The two spellings of beta count as equal, so the subtitle decides and
    // east comes before North. A case-sensitive sort would put "Zeta" before "beta".
    T::seedAccount(T::account("Zeta", "", KQDate::now()));
    T::seedAccount(T::account("beta", "North", KQDate::now()));
    T::seedAccount(T::account("Beta", "east"));
    T::seedAccount(T::account("Alpha", "", KQDate::now()));
    const std::vector<std::string> ordered{"Alpha/", "Beta/east", "beta/North", "Zeta/"};
    EXPECT_EQ(titles(provider->accountsForDisplay()), ordered) << "the blocking call returns after the store answers";
    EXPECT_TRUE(provider->anyRegisteredAccounts());

    std::vector<std::vector<XJClinicalAccountRef>> delivered;
    bool onMain = false;
    provider->fetchAccessedAccountsForDisplayWithCompletion([&](auto accounts) {
        // The queue is read inside the completion, the one place where it tells which queue
        // delivered the accounts.
        onMain = KQQueue::current() == KQQueue::main();
        delivered.push_back(std::move(accounts));
    });
    auto cancelled = provider->fetchAccessedAccountsForDisplayWithCompletion([&](auto accounts) { delivered.push_back(accounts); });
    // The cancel comes before the queue is drained; without it the second request would deliver
    // another list and the count below would be two.
    cancelled->cancel();
    runUntilIdle();
    ASSERT_EQ(delivered.size(), 1u) << "a cancelled token gives no call";
    EXPECT_TRUE(onMain);
    EXPECT_EQ(titles(delivered[0]), (std::vector<std::string>{"Alpha/", "beta/North", "Zeta/"})) << "never fetched: left out";
}

TEST_F(QVClinicalSourcesDataProviderTest, AFailedFetchGivesEmptyListsLoggedOnce) {
    T::seedAccount(T::account("Clinic"));
    // An armed failure is used up by the next account fetch, so it is armed again before each call
    // that should fail.
    T::failNextAccountFetch(KQError::make("com.kq.test", 4));
    EXPECT_TRUE(provider->accountsForDisplay().empty());
    const auto lines = errorLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Accounts fetch failed: ", 0), 0u);

    T::failNextAccountFetch(KQError::make("com.kq.test", 4));
    // The gateway does have an account, so the empty list comes from the failure alone. That call
    // uses the failure up, and the next one fetches normally and finds the gateway.
    EXPECT_TRUE(provider->accountsForDisplayForGateways({T::accounts()[0]->gateway()}).empty());
    EXPECT_EQ(provider->gatewaysWithExistingAccountsFromGateways({T::accounts()[0]->gateway()}).size(), 1u);
    T::failNextAccountFetch(KQError::make("com.kq.test", 4));
    // A failed fetch reads as no accounts, although one is seeded; a caller cannot tell the two
    // apart from this answer.
    EXPECT_FALSE(provider->anyRegisteredAccounts());
}

TEST_F(QVClinicalSourcesDataProviderTest, TheSourceMustBeClinicalAndItsAccountAndOwnerAreFound) {
    auto owner = XJAccountOwner::ownerWithNameBirthDate("Ada Lane", T::day(1990, 3, 1));
    // The owner is set by changing the fields of a finished account and building a new one from
    // them; that new account is the one seeded.
    auto fields = T::account("Clinic")->fields();
    fields.owner = owner;
    auto account = XJClinicalAccount::accountWithFields(fields);
    T::seedAccount(account);
    EXPECT_EQ(provider->fetchAccountForSource(account->clinicalSource()), account);
    EXPECT_EQ(provider->fetchAccountOwnerForSource(account->clinicalSource()), owner);
    auto app = XJSource::initWithNameBundleIdentifierIsApplication("App", "com.kq.app", true);
    try {
        provider->fetchAccountForSource(app);
        FAIL() << "an app's source is refused";
    } catch (const KQAssertionFailure& failure) {
        EXPECT_NE(std::string(failure.what()).find("Invalid parameter not satisfying: [source _isClinicalSource]"), std::string::npos);
    }
    // This source is clinical, so it passes the parameter check, but its account was never seeded.
    // The lookups then answer null instead of raising.
    auto stranger = T::account("Gone");
    EXPECT_EQ(provider->fetchAccountForSource(stranger->clinicalSource()), nullptr);
    EXPECT_EQ(provider->fetchAccountOwnerForSource(stranger->clinicalSource()), nullptr);
    // Nothing clears the log in this test, so the count is the total for all lookups above.
    EXPECT_EQ(errorLines().size(), 2u);
}

TEST_F(QVClinicalSourcesDataProviderTest, OwnerTextHasTheAgeInWholeYearsOrNothingWithoutAName) {
    // Now is 2026-01-01 in the test environment.
    struct Case {
        const char* name;
        std::optional<std::string> ownerName;
        XJMedicalDateRef birthDate;
        bool multipleLines;
        std::optional<std::string> expected;
    };
    // With now at 2026-01-01, a birth date of 1990-01-01 has just reached 36, while 1990-01-02 is
    // one day short and still gives 35. The flag picks the separator between name and date: a
    // comma and space, or a line break. Without a name even a known birth date gives no text.
    const Case cases[] = {
        {"no name", std::nullopt, T::day(1990, 1, 1), false, std::nullopt},
        {"no birth date", "Ada", nullptr, false, "Ada"},
        {"birthday today", "Ada", T::day(1990, 1, 1), false, "Ada, " + KQFormat(XJHealthInterfaceLocalizedString("date_and_age_%@_%@"),
                                                                                 T::day(1990, 1, 1)->displayString(), "36")},
        {"one day short", "Ada", T::day(1990, 1, 2), true, "Ada\n" + KQFormat(XJHealthInterfaceLocalizedString("date_and_age_%@_%@"),
                                                                               T::day(1990, 1, 2)->displayString(), "35")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto owner = XJAccountOwner::ownerWithNameBirthDate(c.ownerName, c.birthDate);
        EXPECT_EQ(QVClinicalSourcesDataProvider::nameAndFormattedBirthDateForAccountOwner(owner, c.multipleLines), c.expected);
    }
}

TEST_F(QVClinicalSourcesDataProviderTest, LogosComeAtTheirSizeOrAsTheMonogramOfTheFirstWord) {
    // The gateway named "kept" leads to the brand "brand-kept", so this logo belongs to the first
    // account. No logo is seeded for "bare".
    auto logo = UXImage::imageWithOperations({200, 100}, 2, false, {});
    XJBrandImageManagerTesting::seedLogo("brand-kept", logo);
    auto withLogo = T::account("Kept Clinic", "", {}, 1, T::gateway("kept"));
    auto without = T::account("North Valley Health", "", {}, 1, T::gateway("bare"));

    struct Got {
        UXImageRef image;
        bool onMain = false;
    };
    // Takes a function that starts a request with the given completion, drains the queue, and
    // expects exactly one answer, on the main queue. When no answer came it records the failure
    // and returns null instead of reading an empty list.
    auto fetch = [&](auto start) {
        std::vector<Got> got;
        start([&](UXImageRef image) { got.push_back({image, KQQueue::current() == KQQueue::main()}); });
        runUntilIdle();
        EXPECT_EQ(got.size(), 1u);
        EXPECT_TRUE(!got.empty() && got[0].onMain);
        return got.empty() ? nullptr : got[0].image;
    };
    // The next three requests rely on their order: a cached-only request before anything is kept,
    // a full fetch that keeps the logo, then a cached-only request that finds it.
    auto cachedFirst = fetch([&](auto done) { provider->fetchCachedLogoForAccountCompletion(withLogo, done); });
    EXPECT_EQ(PCMonogrammer::initialsOfMonogram(cachedFirst), "K") << "nothing kept yet: cached-only gives the monogram";
    auto image = fetch([&](auto done) { provider->fetchLogoForAccountCompletion(withLogo, done); });
    ASSERT_NE(image, nullptr);
    // The 200 by 100 logo comes back as a new 60 by 60 image with one drawing operation, so the
    // original is recognised through that operation and not by comparing the images themselves.
    EXPECT_EQ(image->size(), (GRSize{60, 60}));
    ASSERT_EQ(image->operations().size(), 1u);
    EXPECT_EQ(image->operations()[0].image, logo);
    auto cached = fetch([&](auto done) { provider->fetchCachedLogoForAccountCompletion(withLogo, done); });
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->operations().at(0).image, logo) << "kept after the first fetch";

    auto monogram = fetch([&](auto done) { provider->fetchLogoForAccountCompletion(without, done); });
    // Only the first word counts: "North Valley Health" gives N, not NVH.
    EXPECT_EQ(PCMonogrammer::initialsOfMonogram(monogram), "N");
    EXPECT_EQ(monogram->size(), (GRSize{60, 60}));
    EXPECT_TRUE(errorLines().empty()) << "a missing logo (608) is not logged";
    // Any other failure is logged, and the row still gets the monogram.
    XJBrandImageManagerTesting::failBrand("brand-down", KQError::make(KQURLErrorDomain, KQURLErrorNotConnectedToInternet));
    auto down = T::account("Down Clinic", "", {}, 1, T::gateway("down"));
    auto failed = fetch([&](auto done) { provider->fetchLogoForAccountCompletion(down, done); });
    EXPECT_EQ(PCMonogrammer::initialsOfMonogram(failed), "D");
    const auto lines = errorLines();
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0].rfind("Unable to fetch image for brand ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(KQURLErrorDomain), std::string::npos) << lines[0];
    log().clear();

    // Without a brand the monogram is made from the fallback text: "ada lane" gives a capital A,
    // and an empty text gives no initials but still an image of the requested size.
    for (const char* fallback : {"", "ada lane"}) {
        SCOPED_TRACE(fallback);
        auto made = fetch([&](auto done) { provider->fetchLogoForBrandFallbackSizeCompletion(nullptr, fallback, 30, done); });
        EXPECT_EQ(PCMonogrammer::initialsOfMonogram(made), *fallback ? "A" : "");
        EXPECT_EQ(made->size(), (GRSize{30, 30}));
    }

    int calls = 0;
    // One request has a brand whose logo is already kept, the other has no brand at all. Both are
    // cancelled before the queue runs, so a count of 0 also shows that neither path calls its
    // completion from inside the fetch.
    auto token = provider->fetchLogoForBrandFallbackSizeCompletion(withLogo->brand(), "x", 40, [&](UXImageRef) { ++calls; });
    auto bare = provider->fetchLogoForBrandFallbackSizeCompletion(nullptr, "x", 40, [&](UXImageRef) { ++calls; });
    token->cancel();
    bare->cancel();
    runUntilIdle();
    EXPECT_EQ(calls, 0) << "a cancelled request is never called, even when the image arrives";
}

TEST_F(QVClinicalSourcesDataProviderTest, LoginSheetsAreConfiguredAndAFailedSessionGivesNil) {
    auto account = T::account("Clinic", "", {}, XJClinicalAccountStateError);
    T::seedAccount(account);
    std::shared_ptr<UXInAppBrowserViewController> browser;
    bool onMain = false;
    provider->beginReloginSessionForAccountCompletion(account, [&](auto b) {
        onMain = KQQueue::current() == KQQueue::main();
        browser = b;
    });
    runUntilIdle();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(browser->URL().queryValue("state"));
    EXPECT_FALSE(browser->configuration()->barCollapsingEnabled());
    EXPECT_EQ(browser->dismissButtonStyle(), UXInAppBrowserDismissButtonStyleCancel);
    EXPECT_EQ(browser->modalPresentationStyle(), 7);
    EXPECT_EQ(browser->preferredControlTintColor(), XJHealthAppTintColor());
    // The delegate is one shared object, so the address and the store it holds belong to the login
    // started last. They must match this sheet, because the delegate uses them when the sheet is
    // closed.
    auto shared = QVClinicalSourcesDataProviderVantrelDelegate::sharedVantrelDelegate();
    EXPECT_EQ(browser->delegate(), shared);
    EXPECT_EQ(shared->loginURL()->absoluteString(), browser->URL().absoluteString());
    EXPECT_EQ(shared->healthRecordsStore(), records);
    const std::vector<std::string> excluded{
        UXActivityTypePostToFriendsNetwork, UXActivityTypePostToMicroblog,   UXActivityTypePostToRegionalMicroblog,
        UXActivityTypeAssignToContact,      UXActivityTypeSaveToCameraRoll,  UXActivityTypeAddToReadingList,
        UXActivityTypePostToPhotoSharing,   UXActivityTypePostToVideoSharing, UXActivityTypePostToMessagingMicroblog,
        UXActivityTypeOpenInBookReader,     UXActivityTypeCloudSharing};
    // The lists are compared as vectors, so the order of the excluded types counts as well as
    // their presence.
    EXPECT_EQ(shared->inAppBrowserViewControllerActivityItemsForURLTitleExcludedTypes(*browser, browser->URL(), "t"), excluded);

    T::failNextLoginSession(KQError::make("com.kq.test", 2));
    // The flag separates a completion called with null from one that was never called; the null
    // check inside would pass unnoticed in the second case.
    bool called = false;
    provider->beginInitialLoginSessionForGatewayCompletion(T::gateway("g"), [&](auto b) {
        called = true;
        EXPECT_EQ(b, nullptr);
    });
    runUntilIdle();
    EXPECT_TRUE(called);
    // One line in total also means that the successful relogin above logged no error.
    ASSERT_EQ(errorLines().size(), 1u);
    EXPECT_EQ(errorLines()[0].rfind("Unable to begin login session for gateway ", 0), 0u);
}

TEST_F(QVClinicalSourcesDataProviderTest, ClosingTheLoginSheetPostsTheMetricWithOnlySchemeHostAndPathUnderTheOptIn) {
    auto delegate = QVClinicalSourcesDataProviderVantrelDelegate::sharedVantrelDelegate();
    // Sets by hand what starting a login would otherwise leave on the shared delegate, so no
    // session is needed before the sheet is closed.
    delegate->setHealthRecordsStore(records);
    // Holds every part that the expected address lacks: user name and password, query and
    // fragment. Any of them passed on would make the comparison fail.
    delegate->setLoginURL(KQURL::URLWithString("https://user:pw@login.example.test/oauth/start?state=SECRET#frag"));
    auto browser = UXInAppBrowserViewController::initWithURLConfiguration(*delegate->loginURL(), nullptr);
    browser->setDelegate(delegate);
    struct Case {
        const char* name;
        std::optional<int64_t> optIn;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"opted in", 1, "https://login.example.test/oauth/start"},
        {"declined", -1, std::nullopt},
        {"never asked", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The submitted metrics are dropped for each case, so the count of one below belongs to
        // this closing alone.
        KQDiagnosticsTesting::reset();
        // The case without an answer writes an empty value instead of skipping the write, since
        // the -1 of the case before it would otherwise still be stored.
        records->healthStore()->setDaemonPreferenceValueForKeyCompletion(c.optIn ? KQValue(*c.optIn) : KQValue(),
                                                                         kXJSettingsUserDefaultClinicalDataCollectionOptInKey, nullptr);
        runUntilIdle();
        browser->_userDidClose();
        runUntilIdle();
        auto metrics = KQDiagnosticsTesting::submittedMetrics(RecordsOnboardingMetricIdentifier);
        // The metric is submitted whatever the opt-in says; the opt-in decides only whether the
        // event carries the gateway's address.
        ASSERT_EQ(metrics.size(), 1u);
        auto event = std::dynamic_pointer_cast<RecordsOnboardingMetricEvent>(metrics[0].record);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->stepType(), RecordsOnboardingMetricStepLoginCancelled);
        EXPECT_EQ(event->gatewayURL(), c.expected);
    }
}

TEST_F(QVClinicalSourcesDataProviderTest, ReloginFollowsTheGatewayStatus) {
    struct Case {
        const char* name;
        int64_t status;
        int calls;
        bool browser, alert;
        const char* logged;
    };
    // Unknown status is logged but still leads to a login sheet. Disabled gives an alert in place
    // of a sheet. Removed and unlisted statuses never call the completion, so a caller must not
    // wait for an answer; of these two only removed leaves a log line.
    const Case cases[] = {
        {"unknown", 0, 1, true, false, "Error: connecting to gateway with Unknown status"},
        {"active", 1, 1, true, false, nullptr},
        {"disabled", 2, 1, false, true, nullptr},
        {"removed", 3, 0, false, false, "Error: connecting to gateway with Removed status"},
        {"other", 9, 0, false, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log and the accounts outlast a pass, and the checks below expect the lines and
        // logins of this case alone.
        log().clear();
        T::resetAccounts();
        auto account = T::account("Clinic", "", {}, XJClinicalAccountStateError, T::gateway("g", c.status));
        int calls = 0;
        std::shared_ptr<UXInAppBrowserViewController> browser;
        std::shared_ptr<UXAlertController> alert;
        QVBeginReloginSessionWithClinicalSourcesDataProvider(account, provider, [&](auto b, auto a) {
            ++calls;
            browser = b;
            alert = a;
        });
        // The alert needs no session from the store, so its completion has run before the queue is
        // drained; the sheet is checked only after that.
        if (c.alert) { EXPECT_EQ(calls, 1) << "at once"; }
        runUntilIdle();
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(browser != nullptr, c.browser);
        EXPECT_EQ(alert != nullptr, c.alert);
        EXPECT_EQ(T::openLoginStates().size(), c.browser ? 1u : 0u) << "the store is asked only to log in";
        if (alert) {
            EXPECT_EQ(alert->actions().size(), 1u);
            EXPECT_EQ(alert->preferredStyle(), UXAlertControllerStyle::Alert);
        }
        const auto lines = errorLines();
        if (c.logged) {
            // The whole list is compared, so a second error line would fail the case too.
            EXPECT_EQ(lines, std::vector<std::string>{c.logged});
        } else {
            EXPECT_TRUE(lines.empty()) << testing::PrintToString(lines);
        }
    }
}

TEST_F(QVClinicalSourcesDataProviderTest, PlainInitIsUnavailable) {
    struct Case {
        const char* className;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"QVClinicalSourcesDataProvider", [] { QVClinicalSourcesDataProvider::init(); }},
        {"QVClinicalSourcesDataProviderVantrelDelegate", [] { QVClinicalSourcesDataProviderVantrelDelegate::init(); }},
    };
    for (const auto& c : cases) {
        try {
            c.make();
            // Records the failure without leaving the test, so the next class is still tried.
            ADD_FAILURE() << c.className;
        } catch (const KQException& e) {
            EXPECT_EQ(e.name(), KQInvalidArgumentException);
            EXPECT_EQ(e.reason(), std::string("The -init method is not available on ") + c.className);
        }
    }
}

}  // namespace
