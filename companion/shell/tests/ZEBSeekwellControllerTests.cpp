/*
 * Runs the controller's static queries, the account prompt and mark-as-missing against scripted
 * answers. A test sets them through SKWPTesting and AKDeviceLocatorConfirmationTesting, calls the
 * controller, then reads the recorded calls, prompts and log. Those helpers and the default
 * account store are shared by the whole process, so the fixture clears them before and after a
 * test. Calls that take a completion are followed by runUntilIdle before their result is read.
 */
#include <gtest/gtest.h>

#include "companion/shell/ZEBSeekwellController.h"
#include "platform/kits/devicefinding/AKDeviceLocatorConfirmation.h"
#include "platform/dispatch/KQClock.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/devicefinding/SKWPManager.h"
#include "platform/stores/accounts/ATAccount.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class ZEBSeekwellControllerTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // Runs while the base environment is up: after its SetUp here, and before its TearDown
        // below.
        reset();
    }
    void TearDown() override {
        reset();
        KQTestEnvironment::TearDown();
    }
    // The prompt test also calls this between table rows, so an account signed in for one row
    // cannot reach the next.
    static void reset() {
        SKWPTesting::reset();
        AKDeviceLocatorConfirmationTesting::reset();
        auto store = ATAccountStore::defaultStore();
        for (const auto& account : store->accounts()) store->removeAccount(account);
    }
    // The account is filled in before it is added to the store. Without an accountIdentifier it
    // has only its user name; the account is returned so that a test can set the identifier later.
    static std::shared_ptr<ATAccount> signIn(bool provisioned, std::optional<std::string> accountIdentifier = std::nullopt) {
        auto account = ATAccount::initWithTypeIdentifier(ATAccountTypeIdentifierOrvaneAccount, "user@example.org");
        account->setAccountIdentifier(std::move(accountIdentifier));
        account->setProvisionedForDataclass(ATAccountDataclassDeviceLocator, provisioned);
        ATAccountStore::defaultStore()->addAccount(account);
        return account;
    }
    // Counts over the calls recorded since the last reset; a match adds 1 and a miss adds 0.
    static size_t callsStartingWith(const std::string& prefix) {
        size_t n = 0;
        for (const auto& call : SKWPTesting::calls()) n += call.starts_with(prefix);
        return n;
    }
    // What a mark-as-missing reported, once the main queue ran.
    std::optional<KQErrorRef> markAsMissing() {
        // Two levels of empty: nullopt means the completion never ran, a null error inside means
        // success. Tests for a failure therefore check both `reported` and `*reported`.
        std::optional<KQErrorRef> reported;
        // The completion writes to a local by reference, so it has to run before this helper
        // returns; runUntilIdle below gives it the time.
        ZEBSeekwellController::init()->markAsMissingForDUIDMessageStringButtonTitlePresentingViewControllerCompletion(
            "DUID-1", "message", "CONFIRM_MARK_AS_MISSING", nullptr, [&](KQErrorRef error) {
                EXPECT_TRUE(KQQueue::current() == KQQueue::main());
                reported = error;
            });
        runUntilIdle();
        return reported;
    }
};

TEST_F(ZEBSeekwellControllerTests, OnlyState1IsLocatingOnAndTheQueriesAnswerTheService) {
    struct Case {
        int64_t state;
        bool withError;
        bool enabled;
    };
    // States 2 and 0 both read as off, so the rule is equality with 1, not a nonzero state. The
    // last row keeps state 1 on although an error comes with it.
    for (const Case& c : {Case{1, false, true}, Case{2, false, false}, Case{0, false, false}, Case{1, true, true}}) {
        SCOPED_TRACE(c.state);
        SKWPTesting::setState(c.state, c.withError ? KQError::make("SKWPErrorDomain", 9) : nullptr);
        EXPECT_EQ(ZEBSeekwellController::isDeviceLocatorEnabled(), c.enabled) << "an error is only logged";
    }
    for (bool supported : {true, false}) {
        SKWPTesting::setMarkAsMissingSupported(supported);
        EXPECT_EQ(ZEBSeekwellController::allowsMarkAsMissingForDUID("DUID-1"), supported);
    }
    // Two queries for the same DUID give two service calls: the first answer is not reused for the
    // second.
    EXPECT_EQ(callsStartingWith("supported DUID-1"), 2u);

    EXPECT_TRUE(ZEBSeekwellController::enabledDeviceLocatorForCompanion());
    // Set after a first success, so the same call is seen with both outcomes; the count of 2 shows
    // that the failing one reached the service too.
    SKWPTesting::setEnableError(KQError::make("SKWPErrorDomain", 3));
    EXPECT_FALSE(ZEBSeekwellController::enabledDeviceLocatorForCompanion());
    EXPECT_EQ(callsStartingWith("enable 6"), 2u);
    EXPECT_TRUE(log().contains("enableSKWPInContext:SKWPEnableContextZizaziPairing Failed With Error:"));
}

TEST_F(ZEBSeekwellControllerTests, AServiceThatNeverAnswersReadsAsNoAfterTenSeconds) {
    // Support is switched on so that the false below can come only from the missing answer.
    SKWPTesting::setMarkAsMissingSupported(true);
    SKWPTesting::setAnswersNever(true);
    const double start = KQClock::now(KQClockKind::Uptime);
    EXPECT_FALSE(ZEBSeekwellController::isDeviceLocatorEnabled());
    EXPECT_FALSE(ZEBSeekwellController::allowsMarkAsMissingForDUID("DUID-1"));
    // Both queries wait for the full time, one after the other, so the elapsed time is twice the
    // constant; the first timeout does not shorten the second wait.
    EXPECT_NEAR(KQClock::now(KQClockKind::Uptime) - start, 2 * ZEBSeekwellController::kServiceWaitSeconds, 0.01);
}

TEST_F(ZEBSeekwellControllerTests, TheUserNameIsTheAccountIdentifierElseTheUserName) {
    EXPECT_EQ(ZEBSeekwellController::usernameForAccount(), std::nullopt);
    auto account = signIn(true);
    EXPECT_EQ(ZEBSeekwellController::usernameForAccount(), std::optional<std::string>("user@example.org"));
    // Changes the account that is already in the store: the next query must see the identifier,
    // and prefer it to the user name, without the account being added again.
    account->setAccountIdentifier("account-7");
    EXPECT_EQ(ZEBSeekwellController::usernameForAccount(), std::optional<std::string>("account-7"));
}

TEST_F(ZEBSeekwellControllerTests, TheAccountPromptAnswersByAccountAndByTheUsersChoice) {
    struct Case {
        const char* name;
        bool account;
        bool provisioned;
        bool cancelled;
        std::optional<std::string> token;
        bool prompted;
        std::optional<std::string> tokenOut;
        bool cancelledOut;
        std::optional<int64_t> code;
    };
    // The first two rows script a token although no prompt may appear; if the prompt were shown
    // anyway, "t" would come out and the prompt count would be 1 instead of 0.
    const Case cases[] = {
        {"no account", false, false, false, "t", false, std::nullopt, false, ZEBSeekwellErrorNoAccount},
        {"not provisioned", true, false, false, "t", false, std::nullopt, false, ZEBSeekwellErrorNotProvisioned},
        {"cancelled", true, true, true, std::nullopt, true, std::nullopt, true, ZEBSeekwellErrorCancelled},
        {"token", true, true, false, "t", true, "t", false, std::nullopt},
        {"no token", true, true, false, std::nullopt, true, std::nullopt, false, ZEBSeekwellErrorNoToken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        if (c.account) signIn(c.provisioned);
        AKDeviceLocatorConfirmationTesting::setAnswer(c.cancelled, c.token);
        // The expectations inside the completion are skipped silently if it never runs; this flag
        // turns that into a failure.
        bool answered = false;
        ZEBSeekwellController::init()->authenticateAccountActionWithMessageButtonTitlePresentingViewControllerCompletion(
            "message", "CONFIRM", nullptr, [&](std::optional<std::string> token, bool cancelled, KQErrorRef error) {
                answered = true;
                EXPECT_EQ(token, c.tokenOut);
                EXPECT_EQ(cancelled, c.cancelledOut);
                // A null error becomes nullopt, so the success row and the error rows share one
                // comparison.
                EXPECT_EQ(error ? std::optional<int64_t>(error->code()) : std::nullopt, c.code);
                if (error) {
                    EXPECT_EQ(error->domain(), ZEBSeekwellErrorDomain);
                }
            });
        runUntilIdle();
        EXPECT_TRUE(answered);
        EXPECT_EQ(AKDeviceLocatorConfirmationTesting::prompts().size(), c.prompted ? 1u : 0u);
    }
}

TEST_F(ZEBSeekwellControllerTests, MarkingAsMissingAsksTheServiceOnlyWithAToken) {
    // No account: error 1, the service is never asked.
    auto reported = markAsMissing();
    ASSERT_TRUE(reported && *reported);
    EXPECT_EQ((*reported)->code(), ZEBSeekwellErrorNoAccount);
    EXPECT_EQ(callsStartingWith("markAsMissing"), 0u);

    signIn(true);
    // A cancelled prompt is not marked, even when the prompt also handed a token.
    AKDeviceLocatorConfirmationTesting::setAnswer(true, std::string("secret-token-1"));
    reported = markAsMissing();
    ASSERT_TRUE(reported && *reported);
    EXPECT_EQ((*reported)->code(), ZEBSeekwellErrorCancelled);
    EXPECT_EQ(callsStartingWith("markAsMissing"), 0u);

    AKDeviceLocatorConfirmationTesting::setAnswer(false, std::string("secret-token-2"));
    reported = markAsMissing();
    ASSERT_TRUE(reported);
    EXPECT_EQ(*reported, nullptr) << "marked; answered on the main queue";
    EXPECT_EQ(SKWPTesting::calls().back(), "markAsMissing DUID-1");
    EXPECT_EQ(SKWPTesting::lastToken(), "secret-token-2");

    // The account and the prompt's answer are unchanged since the success above, so only the
    // service can fail here, and its own code 4 must come through.
    SKWPTesting::setMarkAsMissingError(KQError::make("SKWPErrorDomain", 4));
    reported = markAsMissing();
    ASSERT_TRUE(reported && *reported);
    EXPECT_EQ((*reported)->code(), 4);
    // Comes last so that the log covers the cancelled, the successful and the failed attempt; the
    // text matches both tokens.
    EXPECT_FALSE(log().contains("secret-token")) << "the token is never logged";
}

}  // namespace
