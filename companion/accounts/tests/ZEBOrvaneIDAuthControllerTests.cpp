/*
 * Takes the sign-in controller through its three starts: with a password, without one, and for
 * credential recovery. The controller saves the phone's account to the watch; if the watch answers
 * that it needs proxied authentication, a page is presented on the phone and the account is saved
 * again with the verified password. The result reaches a recording delegate, which should see one
 * report per start. Tests script the watch's answers with watchAnswers, create the controller with
 * make, start it, and run the loop before they answer a page or read a report.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "companion/accounts/ZEBOrvaneIDAuthController.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/accountkit/OAAccountIdentity.h"
#include "platform/kits/accountkit/OAAuthentication.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/accounts/ATPairedDeviceAccounts.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXViewController.h"

namespace {

struct Report {
    bool success;
    KQErrorRef error;
};

// Keeps each result in order of arrival, so a test can tell one report from two and can see that
// none has come yet.
class RecordingDelegate : public ZEBOrvaneIDAuthControllerDelegate {
public:
    void orvaneIDAuthControllerDidSignInWithSuccessError(ZEBOrvaneIDAuthController&, bool success,
                                                         const KQErrorRef& error) override {
        reports.push_back({success, error});
    }
    std::optional<std::shared_ptr<UXViewController>> orvaneIDAuthControllerRequestsPresentingViewController(
        ZEBOrvaneIDAuthController&) override {
        return presenter;
    }
    std::vector<Report> reports;
    // By default there is a page to present from. A test can also store a null pointer inside the
    // optional, which models a delegate that answers but has no page.
    std::optional<std::shared_ptr<UXViewController>> presenter = UXViewController::init();
};

// The error with which the watch asks the phone to authenticate for it, carrying the watch's
// device data in its details. Passing {} gives the same error with empty data, which the
// controller must treat as a failure.
KQErrorRef proxiedRequest(KQData data = {'S', 'N', '1'}) {
    return KQError::make(OAErrorDomain, OAErrorProxiedAuthenticationRequired,
                         {{kOAErrorDetailsProxiedDeviceDataKey, KQValue(std::move(data))}});
}

class ZEBOrvaneIDAuthControllerTests : public KQTestEnvironment {
protected:
    // The store already exists as a member by now. The account is made here for each test, and
    // tests that need another type replace the member before they call make.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        ATPairedDeviceAccountsTesting::reset();
        OAAuthenticationTesting::reset();
        account = ATAccount::initWithTypeIdentifier(ATAccountTypeIdentifierOrvaneAccount, "user@example.com");
        account->setOa_personID("42");
        store->addAccount(account);
    }
    void TearDown() override {
        controller.reset();
        // The default store is shared by the process, so accounts put there during a sign-in would
        // otherwise still be present for the next test.
        for (const auto& a : ATAccountStore::defaultStore()->accounts()) ATAccountStore::defaultStore()->removeAccount(a);
        ATPairedDeviceAccountsTesting::reset();
        OAAuthenticationTesting::reset();
        KQTestEnvironment::TearDown();
    }
    // A timeout of 0 means that no timer is made. Call this after watchAnswers and after any
    // change to account, as it reads the member at once. A failed assertion here returns from make
    // only, so the calling test goes on.
    void make(double timeout = 0, KQDictionary watchProperties = {{VXDevicePropertyModelNumber, "M1"}}) {
        controller = ZEBOrvaneIDAuthController::initWithAccountStoreAccountTimeoutDevice(
            store, account, timeout, VXDevice::initWithProperties(watchProperties));
        ASSERT_NE(controller, nullptr);
        controller->setDelegate(delegate);
    }
    // The watch answers the saves in turn; past the list, success.
    void watchAnswers(std::vector<KQErrorRef> answers) {
        // The queue is behind a shared pointer so that copies of the responder use up the same
        // list; a copy with its own queue could give an answer twice.
        auto queue = std::make_shared<std::vector<KQErrorRef>>(std::move(answers));
        ATPairedDeviceAccountsTesting::setResponder([queue](const ATAccount& a, const KQDictionary&) -> KQErrorRef {
            // Saves of a KELM account succeed without taking an answer from the queue. In a
            // password-less sign-in the KELM account goes first, so the scripted answer is kept
            // for the account itself.
            if (a.accountTypeIdentifier() == ATAccountTypeIdentifierKELM || queue->empty()) return nullptr;
            KQErrorRef next = queue->front();
            queue->erase(queue->begin());
            return next;
        });
    }
    // Without the credential the account exists but cannot be used for signing in, which is one of
    // the failures tested below.
    std::shared_ptr<ATAccount> addKELM(bool withCredential) {
        auto kelm = ATAccount::initWithTypeIdentifier(ATAccountTypeIdentifierKELM, "user@example.com");
        if (withCredential) kelm->_oa_setRawPassword("kelm-secret");
        store->addAccount(kelm);
        return kelm;
    }
    // The phone's accounts every new store starts with.
    static void seedPhoneAccount(const ATAccount& phone) {
        const std::string path = KQRoot::resolve(ATAccountStoreSeedPath);
        // The seed's folder may not exist yet, and writing the list needs it.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // Keeps the account's own identifier, as that is how the phone's copy is found again. No
        // password or other credential is written.
        ASSERT_TRUE(KQPlist::write(KQArray{KQDictionary{{"identifier", phone.identifier()},
                                                        {"type", phone.accountTypeIdentifier()},
                                                        {"username", phone.username()}}},
                                   path, KQPlistFormat::XML));
    }
    std::shared_ptr<ATAccountStore> store = ATAccountStore::init();
    std::shared_ptr<ATAccount> account;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<ZEBOrvaneIDAuthController> controller;
};

TEST_F(ZEBOrvaneIDAuthControllerTests, NoControllerWithoutStoreOrAccountAndTheTimerTakesWholeSeconds) {
    EXPECT_EQ(ZEBOrvaneIDAuthController::initWithAccountStoreAccountTimeoutDevice(nullptr, account, 0, nullptr), nullptr);
    EXPECT_EQ(ZEBOrvaneIDAuthController::initWithAccountStoreAccountTimeoutDevice(store, nullptr, 0, nullptr), nullptr);
    using P = std::optional<std::pair<double, double>>;
    // Zero gives no timer at all, while 0.5 gives one with delay 0: the fraction is cut off, not
    // rounded. The leeway is a tenth of the whole seconds, so 2.7 becomes 2 with 0.2, and 30
    // becomes 30 with 3.
    EXPECT_EQ(ZEBOrvaneIDAuthController::signInTimerDelayAndLeeway(0), P());
    EXPECT_EQ(ZEBOrvaneIDAuthController::signInTimerDelayAndLeeway(2.7), P({2, 0.2}));
    EXPECT_EQ(ZEBOrvaneIDAuthController::signInTimerDelayAndLeeway(0.5), P({0, 0}));
    EXPECT_EQ(ZEBOrvaneIDAuthController::signInTimerDelayAndLeeway(30), P({30, 3}));
}

TEST_F(ZEBOrvaneIDAuthControllerTests, APasswordSignInAuthenticatesOnceForTheWatchWithTheTypedPassword) {
    seedPhoneAccount(*account);
    ATAccountStore::defaultStore();  // the app's store, made before the sign-in
    // One request for authentication and then success, so the sign-in takes two saves with one
    // page between them.
    watchAnswers({proxiedRequest()});
    make();
    controller->startSigningInWithPassword("typed-secret-7");
    runUntilIdle();
    // The page gets the user name fixed and the typed password filled in, together with the
    // watch's device data and model header.
    auto presented = OAAuthenticationTesting::presented();
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_TRUE(presented[0].hadPresenter);
    EXPECT_EQ(presented[0].username, "user@example.com");
    EXPECT_TRUE(presented[0].hadPassword);
    EXPECT_FALSE(presented[0].isUsernameEditable);
    EXPECT_FALSE(presented[0].needsCredentialRecovery);
    EXPECT_TRUE(presented[0].hadProxiedDevice);
    EXPECT_EQ(presented[0].httpHeaders.get("X-Vyrm-Device-Model").stringValue(), "M1");
    // Nothing may be reported while the page is still waiting for its answer.
    EXPECT_TRUE(delegate->reports.empty());

    OAAuthenticationTesting::answerRawPassword("verified-secret");
    runUntilIdle();
    ASSERT_EQ(delegate->reports.size(), 1u);
    EXPECT_TRUE(delegate->reports[0].success);
    auto saves = ATPairedDeviceAccountsTesting::saves();
    ASSERT_EQ(saves.size(), 2u);
    // The first save goes out without a credential and with the prompt suppressed, so that it is
    // the controller that presents the page. The second carries the verified credential and needs
    // no options.
    EXPECT_FALSE(saves[0].hadCredential);
    EXPECT_TRUE(saves[0].options.get(ATAccountStoreOptionSuppressAuthenticationPrompt).boolValue());
    EXPECT_TRUE(saves[1].hadCredential);
    EXPECT_TRUE(saves[1].options.empty());
    // The account keeps the password that the authentication returned, not the one that was typed.
    EXPECT_EQ(account->credential()->password, std::optional<std::string>("verified-secret"));
    // The phone's copy was found in a store of its own and stored as verified; the app's store keeps no password.
    EXPECT_EQ(ATPairedDeviceAccountsTesting::verifiedAccountIdentifiers(), std::vector<std::string>{account->identifier()});
    auto kept = ATAccountStore::defaultStore()->accountWithIdentifier(account->identifier());
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->credential());
    // The typed password is in no log line.
    EXPECT_FALSE(log().contains("typed-secret-7"));
    EXPECT_FALSE(log().contains("verified-secret"));
}

TEST_F(ZEBOrvaneIDAuthControllerTests, WatchAnswersAfterAPasswordStartEndAsTheRulesSay) {
    struct Case {
        const char* what;
        std::vector<KQErrorRef> watch;
        std::optional<std::string> rawPassword;  // the authentication's answer, when it runs
        bool success;
        std::string domain;
        int64_t code;
    };
    // A page is shown at most once per start, so a second proxied request is passed on as the
    // error. Empty device data fails before any page, and an empty raw password fails after it;
    // both give the controller's own code 1. A failure that asks for nothing keeps its domain and
    // code.
    const Case cases[] = {
        {"a second request ends with the store's error", {proxiedRequest(), proxiedRequest()}, "pw", false, OAErrorDomain, -7},
        {"no device data", {proxiedRequest({})}, std::nullopt, false, ZEBOrvaneIDAuthErrorDomain, 1},
        {"no raw password", {proxiedRequest()}, "", false, ZEBOrvaneIDAuthErrorDomain, 1},
        {"another failure passes through", {KQError::make(OAErrorDomain, -3)}, std::nullopt, false, OAErrorDomain, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The delegate and the page records are shared by the passes, so both are cleared to make
        // the single report belong to this case.
        delegate->reports.clear();
        OAAuthenticationTesting::reset();
        watchAnswers(c.watch);
        make();
        controller->startSigningInWithPassword("pw");
        runUntilIdle();
        // Rows without a raw password end before a page is presented, so there is nothing to
        // answer.
        if (c.rawPassword) OAAuthenticationTesting::answerRawPassword(*c.rawPassword);
        runUntilIdle();
        ASSERT_EQ(delegate->reports.size(), 1u);
        EXPECT_EQ(delegate->reports[0].success, c.success);
        ASSERT_NE(delegate->reports[0].error, nullptr);
        EXPECT_EQ(delegate->reports[0].error->domain(), c.domain);
        EXPECT_EQ(delegate->reports[0].error->code(), c.code);
    }
}

// A password-less start reports its failures under the controller's own domain with code 0. The
// underlying error tells them apart: it is there when a read or a save failed, and absent when the
// KELM account or its credential is simply not there.
TEST_F(ZEBOrvaneIDAuthControllerTests, PasswordLessFailuresAreCodeZeroWithTheirCause) {
    struct Case {
        const char* what;
        bool kelm, credential, credentialReadFails;
        KQErrorRef watch;
        bool underlying;
    };
    const Case cases[] = {
        {"no KELM account", false, false, false, nullptr, false},
        {"unreadable credential", true, true, true, nullptr, true},
        {"no credential", true, false, false, nullptr, false},
        {"the watch asks for proxied authentication", true, true, false, proxiedRequest(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the account added by the previous pass; the first row, and the one without a
        // credential, depend on what the store holds.
        for (const auto& k : store->accountsWithAccountType(ATAccountTypeIdentifierKELM)) store->removeAccount(k);
        delegate->reports.clear();
        if (c.kelm) addKELM(c.credential);
        if (c.credentialReadFails) ATPairedDeviceAccountsTesting::failNextCredentialRead(KQError::make(ATErrorDomain, 9));
        // A null entry counts as success, so the rows with nullptr fail for what is wrong on the
        // phone and not because of the watch.
        watchAnswers({c.watch});
        make();
        controller->startSigningInWithoutPassword();
        runUntilIdle();
        ASSERT_EQ(delegate->reports.size(), 1u);
        EXPECT_FALSE(delegate->reports[0].success);
        EXPECT_EQ(delegate->reports[0].error->domain(), ZEBOrvaneIDAuthErrorDomain);
        EXPECT_EQ(delegate->reports[0].error->code(), 0);
        EXPECT_EQ(delegate->reports[0].error->underlyingError() != nullptr, c.underlying);
        // Even a request for proxied authentication shows no page here; it becomes the underlying
        // error of the failure.
        EXPECT_TRUE(OAAuthenticationTesting::presented().empty());
    }
    // With the KELM account handed over first, the account signs in.
    watchAnswers({});
    // The KELM account of the last row, with its credential, is still in the store, because
    // removal happens at the top of a pass. The earlier failure is still recorded too, hence
    // back() below.
    make();
    controller->startSigningInWithoutPassword();
    runUntilIdle();
    EXPECT_TRUE(delegate->reports.back().success);
    EXPECT_EQ(ATPairedDeviceAccountsTesting::saves().back().accountType, ATAccountTypeIdentifierOrvaneAccount);
}

TEST_F(ZEBOrvaneIDAuthControllerTests, TheTimerReportsOnceAndLateAnswersAreIgnored) {
    watchAnswers({proxiedRequest()});
    // 2.7 becomes a 2-second timer with 0.2 of leeway. Nothing may come at 1.9 seconds, and at 1.9
    // + 0.2 = 2.1 the report must be there.
    make(2.7);
    controller->startSigningInWithPassword("pw");
    runUntilIdle();
    advance(1.9);
    EXPECT_TRUE(delegate->reports.empty());
    advance(0.2);
    ASSERT_EQ(delegate->reports.size(), 1u);
    EXPECT_EQ(delegate->reports[0].error->code(), ZEBOrvaneIDAuthErrorTimedOut);
    // The page is still open when the time runs out. Its answer must bring neither a second report
    // nor a second save, so both counts stay at one.
    OAAuthenticationTesting::answerRawPassword("late");
    runUntilIdle();
    EXPECT_EQ(delegate->reports.size(), 1u);
    EXPECT_EQ(ATPairedDeviceAccountsTesting::saves().size(), 1u);
}

TEST_F(ZEBOrvaneIDAuthControllerTests, RecoveryAuthenticatesWithoutPasswordOrTimerAndNoPageMeansFailure) {
    watchAnswers({proxiedRequest()});
    make(5);
    controller->startRecoveringCredentials();
    // The controller was given 5 seconds, but recovery leaves the timer out, so the user may take
    // as long as the page needs. It is checked right after the start, before the loop could have
    // cleared anything.
    EXPECT_EQ(controller->timerSource(), nullptr);
    runUntilIdle();
    auto presented = OAAuthenticationTesting::presented();
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_FALSE(presented[0].hadPassword);
    EXPECT_TRUE(presented[0].needsCredentialRecovery);
    // The authentication's own error, here a cancel by the user, reaches the delegate with its
    // code unchanged.
    OAAuthenticationTesting::answerError(KQError::make(OAAuthenticationErrorDomain, OAAuthenticationErrorUserCancelled));
    runUntilIdle();
    ASSERT_EQ(delegate->reports.size(), 1u);
    EXPECT_EQ(delegate->reports[0].error->code(), OAAuthenticationErrorUserCancelled);

    // A delegate that offers no page: failure code 1, not a sign-in that waits for ever.
    delegate->reports.clear();
    // The optional holds a value, but that value is a null controller.
    delegate->presenter = std::shared_ptr<UXViewController>();
    watchAnswers({proxiedRequest()});
    make();
    controller->startRecoveringCredentials();
    runUntilIdle();
    ASSERT_EQ(delegate->reports.size(), 1u);
    EXPECT_EQ(delegate->reports[0].error->domain(), ZEBOrvaneIDAuthErrorDomain);
    EXPECT_EQ(delegate->reports[0].error->code(), 1);
}

TEST_F(ZEBOrvaneIDAuthControllerTests, AStoreAccountOnATokenWatchGetsThePasswordAsACredentialItem) {
    struct Case {
        const char* type;
        bool tokenWatch, item;
    };
    // The password goes into the credential's items only if the account is of the store type and
    // the watch has the token capability. The other two rows each lack one of these and keep it as
    // the ordinary password.
    for (const Case& c : {Case{ATAccountTypeIdentifierHarvelStore, true, true}, Case{ATAccountTypeIdentifierHarvelStore, false, false},
                          Case{ATAccountTypeIdentifierOrvaneAccount, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.type << c.tokenWatch);
        // Replaces the account made in SetUp, and the seed is written again to match, so that the
        // phone's copy can be found by the new identifier.
        account = ATAccount::initWithTypeIdentifier(c.type, "user@example.com");
        seedPhoneAccount(*account);
        watchAnswers({proxiedRequest()});
        KQDictionary properties;
        if (c.tokenWatch) properties.set(VXDevicePropertyCapabilities, KQArray{ZEBTokenStyleStoreCredentialCapability});
        make(0, properties);
        controller->startSigningInWithPassword("pw");
        runUntilIdle();
        // The watch in these rows has no model number, and no headers are expected for the page.
        EXPECT_TRUE(controller->httpHeadersForRemoteAuthUI().empty());
        OAAuthenticationTesting::answerRawPassword("raw");
        runUntilIdle();
        auto credential = account->credential();
        ASSERT_TRUE(credential);
        EXPECT_EQ(credential->password.has_value(), !c.item);
        EXPECT_EQ(credential->items.get(ATRawPasswordKey).stringValue(), c.item ? "raw" : "");
        // The phone's copy was stored as verified.
        EXPECT_EQ(ATPairedDeviceAccountsTesting::verifiedAccountIdentifiers().back(), account->identifier());
    }
}

}  // namespace

namespace {

TEST_F(ZEBOrvaneIDAuthControllerTests, TheClassOperationsAnswerAnIdentityAndSaveWithoutOptionsOrCompletion) {
    auto kelm = ATAccount::initWithTypeIdentifier(ATAccountTypeIdentifierKELM, "kelm@x");
    // The identifiers are attached through a free function and not through the account's own
    // fields. The number 907 comes back as the text "907".
    OASetPRIDsForAccount(*kelm, OAAccountPRIDs{907, "ALT"});
    EXPECT_EQ(ZEBOrvaneIDAuthController::usernameForKELMAccount(*kelm), std::optional<std::string>("kelm@x"));
    EXPECT_EQ(ZEBOrvaneIDAuthController::PRIDForKELMAccount(*kelm), std::optional<std::string>("907"));
    EXPECT_EQ(ZEBOrvaneIDAuthController::altPRIDForKELMAccount(*kelm), std::optional<std::string>("ALT"));
    // Removes the identifiers again, so that they do not outlast the test.
    OASetPRIDsForAccount(*kelm, std::nullopt);

    watchAnswers({});
    // Gives the account an old password, so the check at the end can show that it was cleared
    // before the save.
    account->_oa_setRawPassword("stale");
    ZEBOrvaneIDAuthController::saveToPairedDeviceAccountFromAccountStore(account, store);
    // Unlike the call above, this one passes options, which must reach the watch unchanged.
    ZEBOrvaneIDAuthController::saveToPairedDeviceAccountFromAccountStoreWithOptions(account, store, {{"opt", true}});
    runUntilIdle();
    auto saves = ATPairedDeviceAccountsTesting::saves();
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_TRUE(saves[0].options.empty());
    EXPECT_TRUE(saves[1].options.get("opt").boolValue());
    EXPECT_FALSE(saves[0].hadCredential) << "the credential is cleared before every save";
}

}  // namespace
