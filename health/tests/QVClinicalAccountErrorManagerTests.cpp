// The account error manager: one alert per error episode, the record in the
// daemon's defaults, passes one after another, and the reconnect sheet.

#include <gtest/gtest.h>

#include "health/ViewControllers/Clinical/Account/QVClinicalAccountErrorManager.h"
#include "platform/archive/KQKeyedArchiver.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAlertController.h"

namespace {

namespace T = XJHealthRecordsStoreTesting;
using M = QVClinicalAccountErrorManager;

class QVClinicalAccountErrorManagerTest : public KQTestEnvironment {
protected:
    // The manager takes its window from a provider set on the class. The lambda captures this
    // fixture, so each test installs its own here, once the window has its root and is visible.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        M::setWindowProvider([this] { return window; });
    }
    // Runs one pass; gives the alert it showed (taken down again), or nil.
    std::shared_ptr<UXAlertController> pass(const std::vector<XJClinicalAccountRef>& accounts) {
        M::presentErrorsIfNecessaryForAccounts(accounts, healthStore, provider);
        runUntilIdle();
        auto alert = std::dynamic_pointer_cast<UXAlertController>(root->presentedViewController());
        // Takes down whatever is presented, alert or not, so the next pass finds the root free.
        // The returned pointer keeps the alert alive, and its message and actions can still be
        // read after the dismissal.
        if (root->presentedViewController()) {
            root->dismissViewControllerAnimatedCompletion(false, nullptr);
            runUntilIdle();
        }
        return alert;
    }
    // Reads the value the manager stored under its key and decodes it with the manager's own
    // decoder. The handler writes to a local through a reference, so the queue is drained before
    // that local is read.
    KQDictionary record() {
        KQValue stored;
        healthStore->getDefaultValueForKeyWithHandler(QVClinicalAccountsWithErrorPresentedKey, [&](KQValue v, KQErrorRef) { stored = v; });
        runUntilIdle();
        return M::_presentedAccountsFromArchive(stored);
    }
    // Null gives false too, so a test has to check for null before it takes false to mean the
    // message for one account.
    static bool isMultiple(const std::shared_ptr<UXAlertController>& alert) {
        return alert && alert->message() == XJHealthInterfaceClinicalLocalizedString("CLINICAL_ACCOUNTS_CONNECTION_ERROR_ALERT_MESSAGE_MULTIPLE");
    }
    // Members are built in the order they are declared, and the second and third of these each
    // take the one before, so the order must stay.
    std::shared_ptr<XJHealthStore> healthStore = XJHealthStore::init();
    std::shared_ptr<XJHealthRecordsStore> records = XJHealthRecordsStore::initWithHealthStore(healthStore);
    std::shared_ptr<QVClinicalSourcesDataProvider> provider = QVClinicalSourcesDataProvider::initWithHealthRecordsStore(records);
    std::shared_ptr<UXWindow> window = UXWindow::init();
    std::shared_ptr<UXViewController> root = UXViewController::init();
};

// Copies the fields and changes the state alone. The manager takes the copy for the same account,
// which is how a test lets an account recover.
XJClinicalAccountRef withState(const XJClinicalAccountRef& account, int64_t state) {
    auto fields = account->fields();
    fields.state = state;
    return XJClinicalAccount::accountWithFields(fields);
}

// The record goes through five passes: A and B are new and share one alert; nothing is new; D is
// new and alerts alone; A has recovered and leaves the record; A fails again and is alerted anew.
// C is not in error, which is why the count after the first pass is 2.
TEST_F(QVClinicalAccountErrorManagerTest, EachErrorEpisodeIsAlertedOnce) {
    auto a = T::account("A", "", {}, XJClinicalAccountStateError);
    auto b = T::account("B", "", {}, XJClinicalAccountStateError);
    auto c = T::account("C");
    auto third = T::account("D", "", {}, XJClinicalAccountStateError);

    auto first = pass({a, b, c});
    EXPECT_TRUE(isMultiple(first)) << "two new at once";
    ASSERT_EQ(first->actions().size(), 1u);
    EXPECT_EQ(record().count(), 2u);
    EXPECT_EQ(pass({a, b, c}), nullptr) << "the same accounts again";
    auto single = pass({a, b, c, third});
    ASSERT_NE(single, nullptr);
    EXPECT_FALSE(isMultiple(single));
    EXPECT_EQ(single->actions().size(), 2u);

    EXPECT_EQ(pass({withState(a, XJClinicalAccountStateGateway)}), nullptr);
    EXPECT_FALSE(record().contains(KQValue(a->identifier().UUIDString()))) << "recovered";
    EXPECT_TRUE(record().contains(KQValue(b->identifier().UUIDString()))) << "accounts not passed stay";
    EXPECT_NE(pass({a}), nullptr) << "failed anew";
    EXPECT_EQ(XJHealthStoreTesting::defaultsWrites().size(), 5u) << "written on every pass";
}

// Both passes start before the store has answered the first read. The second waits for the first
// to end, so just one read is held, and it then finds the account already recorded. Two writes
// show that it ran to its end without an alert.
TEST_F(QVClinicalAccountErrorManagerTest, OverlappingPassesDoNotAlertAnAccountTwice) {
    auto a = T::account("A", "", {}, XJClinicalAccountStateError);
    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Defaults, XJCallAnswer::Hold);
    M::presentErrorsIfNecessaryForAccounts({a}, healthStore, provider);
    M::presentErrorsIfNecessaryForAccounts({a}, healthStore, provider);
    runUntilIdle();
    EXPECT_EQ(XJHealthStoreTesting::heldCount(XJStoreCall::Defaults), 1u) << "the second pass has not read yet";
    // The answer mode goes back first and the held read is released afterwards, so the calls that
    // follow the release are not held in turn.
    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Defaults, XJCallAnswer::AtOnce);
    XJHealthStoreTesting::releaseHeld(XJStoreCall::Defaults);
    runUntilIdle();
    ASSERT_NE(root->presentedViewController(), nullptr);
    root->dismissViewControllerAnimatedCompletion(false, nullptr);
    runUntilIdle();
    EXPECT_EQ(root->presentedViewController(), nullptr) << "the second pass read the first one's record";
    EXPECT_EQ(XJHealthStoreTesting::defaultsWrites().size(), 2u);
}

TEST_F(QVClinicalAccountErrorManagerTest, AReadErrorMeansNoAlertAndNoWriteAndABadArchiveReadsAsEmpty) {
    auto a = T::account("A", "", {}, XJClinicalAccountStateError);
    // Only the next defaults call fails. A read error must not be taken for an empty record: that
    // would alert the account, and the write would replace what was stored.
    XJHealthStoreTesting::failNext(XJStoreCall::Defaults, KQError::make("com.kq.test", 1));
    EXPECT_EQ(pass({a}), nullptr);
    EXPECT_TRUE(XJHealthStoreTesting::defaultsWrites().empty());

    // A well-formed archive whose root is data and not the record's class, so decoding fails on
    // the type and not on the format.
    auto foreign = KQKeyedArchiver::archivedDataWithRootObject(KQValue(KQData{1, 2, 3}));
    ASSERT_TRUE(foreign);
    struct Case {
        const char* name;
        KQValue stored;
    };
    const Case cases[] = {
        {"not an archive", KQValue(KQData{'x', 'y'})},
        {"an archive of another class", KQValue(*foreign)},
        {"not data", KQValue("text")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(M::_presentedAccountsFromArchive(c.stored).empty());
        // The pass in each round writes a proper record, so the bad value is stored anew before
        // each pass.
        healthStore->setDefaultValueForKeyCompletion(c.stored, QVClinicalAccountsWithErrorPresentedKey, nullptr);
        runUntilIdle();
        EXPECT_NE(pass({a}), nullptr) << "read as an empty record";
    }
}

TEST_F(QVClinicalAccountErrorManagerTest, ReconnectPresentsTheLoginSheetUntilTheFirstCompletionNotification) {
    auto a = T::account("A", "", {}, XJClinicalAccountStateError);
    T::seedAccount(a);
    M::presentErrorsIfNecessaryForAccounts({a}, healthStore, provider);
    runUntilIdle();
    auto alert = std::dynamic_pointer_cast<UXAlertController>(root->presentedViewController());
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(alert->_tapActionTitled(XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_ONBOARDING_RECONNECT_ACCOUNT")));
    runUntilIdle();
    auto browser = std::dynamic_pointer_cast<UXInAppBrowserViewController>(root->presentedViewController());
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->URL().queryValue("state"));

    // Posted without an account or an error: the notification alone is enough to take the sheet
    // down.
    KQNotificationCenter::defaultCenter().postNotificationName(QVClinicalOnboardingOauthViewControllerCompletionNotification);
    runUntilIdle();
    EXPECT_EQ(root->presentedViewController(), nullptr) << "dismissed, whatever the outcome";

    auto other = UXViewController::init();
    root->presentViewControllerAnimatedCompletion(other, false, nullptr);
    runUntilIdle();
    KQNotificationCenter::defaultCenter().postNotificationName(QVClinicalOnboardingOauthViewControllerCompletionNotification);
    runUntilIdle();
    EXPECT_EQ(root->presentedViewController(), other) << "the observation ended with the first notification";
}

}  // namespace
