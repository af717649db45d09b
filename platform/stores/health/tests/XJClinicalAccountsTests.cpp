// The health-records store's accounts half: account fetches, login sessions,
// ingestion and account removal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/security/KQCryptoTesting.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJQuery.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

namespace T = XJHealthRecordsStoreTesting;

// The tests call the records store through answerOf, which turns a completion into a return value,
// and use the T helpers to seed accounts, script failures and look at the store's state. Both
// stores are made anew for each test.
class XJClinicalAccountsTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        records = XJHealthRecordsStore::initWithHealthStore(store);
    }
    // Runs the call and returns what its one completion got, checking it ran once on the store's queue.
    template <class Answer, class Start>
    Answer answerOf(Start start) {
        int calls = 0;
        bool onQueue = false;
        Answer answer{};
        // The completion writes to locals by reference, which relies on runUntilIdle delivering it
        // before this function returns. Extra calls raise the count and overwrite the answer, so
        // the check on calls is what reveals them.
        start([&](Answer a) {
            ++calls;
            onQueue = KQQueue::current() == records->queue();
            answer = std::move(a);
        });
        // Checked before the queues are drained: a completion run inside the call would already
        // have counted.
        EXPECT_EQ(calls, 0) << "answers later, not inside the call";
        runUntilIdle();
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(onQueue);
        return answer;
    }
    using Accounts = std::pair<std::optional<std::vector<XJClinicalAccountRef>>, KQErrorRef>;
    // answerOf takes one value, so completions with several arguments are packed into a pair or
    // struct, here and in the helpers below.
    Accounts allAccounts() {
        return answerOf<Accounts>([&](auto done) {
            records->fetchAllAccountsWithCompletion([done](auto list, KQErrorRef e) { done({std::move(list), e}); });
        });
    }
    using URLAnswer = std::pair<std::optional<KQURL>, KQErrorRef>;
    URLAnswer beginRelogin(const XJClinicalAccountRef& account) {
        return answerOf<URLAnswer>([&](auto done) {
            records->beginReloginSessionForAccountCompletion(account, [done](auto url, KQErrorRef e) { done({url, e}); });
        });
    }
    struct End {
        bool success = false;
        XJClinicalLoginResult result;
        KQErrorRef error;
    };
    // The code is fixed because these tests vary the state alone; what the login yields is set
    // with T::scriptLoginEnd where it matters.
    End end(const std::string& state) {
        return answerOf<End>([&](auto done) {
            records->endLoginSessionWithStateCodeCompletion(state, "code-1", [done](bool ok, XJClinicalLoginResult r, KQErrorRef e) {
                done({ok, std::move(r), e});
            });
        });
    }
    std::shared_ptr<XJHealthStore> store = XJHealthStore::init();
    std::shared_ptr<XJHealthRecordsStore> records;
};

// Seeded as Zed, alpha, Beta, an order that sorting by title would change, so an unwanted sort
// shows up in the comparison.
TEST_F(XJClinicalAccountsTest, FetchesAnswerOnceUnsortedAndAFailureGivesNoListAndTheError) {
    auto zed = T::account("Zed Clinic");
    auto alpha = T::account("alpha care");
    auto shared = T::gateway("shared");
    auto beta = T::account("Beta", "", {}, XJClinicalAccountStateGateway, shared);
    for (const auto& a : {zed, alpha, beta}) T::seedAccount(a);

    auto [list, error] = allAccounts();
    EXPECT_EQ(error, nullptr);
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, (std::vector<XJClinicalAccountRef>{zed, alpha, beta})) << "the store's own order";

    // The gateways are passed with shared first, yet zed comes first in the answer: the result
    // follows the order of the accounts, not that of the request.
    auto byGateway = answerOf<Accounts>([&](auto done) {
        records->fetchAccountsForGatewaysCompletion({shared, zed->gateway()}, [done](auto l, KQErrorRef e) { done({std::move(l), e}); });
    });
    ASSERT_TRUE(byGateway.first);
    EXPECT_EQ(*byGateway.first, (std::vector<XJClinicalAccountRef>{zed, beta}));
    // An empty gateway list means an empty result. It must not be taken as "no filter", which
    // would return all three accounts.
    auto none = answerOf<Accounts>([&](auto done) {
        records->fetchAccountsForGatewaysCompletion({}, [done](auto l, KQErrorRef e) { done({std::move(l), e}); });
    });
    ASSERT_TRUE(none.first);
    EXPECT_TRUE(none.first->empty()) << "no gateways, no accounts";

    // A failure has to leave the list unset, so that a caller can tell it from a store without
    // accounts.
    T::failNextAccountFetch(KQError::make("com.kq.test", 9));
    auto failed = allAccounts();
    EXPECT_FALSE(failed.first);
    ASSERT_NE(failed.second, nullptr);
    EXPECT_EQ(failed.second->code(), 9);
}

// The lookup must match on more than the bundle identifier, and a source that doesn't match gives
// a not-found error and a null account.
TEST_F(XJClinicalAccountsTest, OnlyTheAccountsOwnClinicalSourceFindsIt) {
    auto account = T::account("Clinic");
    T::seedAccount(account);
    auto lookUp = [&](XJSourceRef source) {
        using Answer = std::pair<XJClinicalAccountRef, KQErrorRef>;
        return answerOf<Answer>([&](auto done) {
            records->fetchAccountForSourceCompletion(source, [done](auto a, KQErrorRef e) { done({a, e}); });
        });
    };
    EXPECT_EQ(lookUp(account->clinicalSource()).first, account);
    const auto& bundle = account->clinicalSource()->bundleIdentifier();
    struct Case {
        const char* name;
        XJSourceRef source;
    };
    // The first case has the account's own bundle identifier but is marked as an application. That
    // flag alone has to rule it out.
    const Case cases[] = {
        {"an app under the account source's bundle", XJSource::initWithNameBundleIdentifierIsApplication("App", bundle, true)},
        {"another source", XJSource::initWithNameBundleIdentifierIsApplication("Other", "com.kq.other", false)},
        {"no source", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [found, error] = lookUp(c.source);
        EXPECT_EQ(found, nullptr);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->code(), XJHealthRecordsErrorNotFound);
    }
}

// Two sessions are open for one account. The first is ended and then tried again; the second is
// left until its lifetime has passed.
TEST_F(XJClinicalAccountsTest, ALoginStateEndsItsSessionOnceAndFailsWhenUnknownReusedOrExpired) {
    auto account = T::account("Clinic", "", KQDate::now(), XJClinicalAccountStateError);
    T::seedAccount(account);
    auto [url, error] = beginRelogin(account);
    ASSERT_EQ(error, nullptr);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->queryValue("client"), "rivora") << "the gateway's own query stays";
    const auto state = url->queryValue("state");
    ASSERT_TRUE(state);
    // 32 bytes are 256 bits, and at 6 bits per character that takes 43 characters without padding.
    EXPECT_GE(state->size(), 43u) << "32 random bytes";
    auto other = beginRelogin(account).first;
    ASSERT_TRUE(other);
    EXPECT_NE(other->queryValue("state"), state) << "every session has its own state";

    // These failed attempts must not use up the session, since the full state still has to work
    // right after them.
    EXPECT_FALSE(end("").success);
    EXPECT_FALSE(end(state->substr(0, state->size() - 1)).success) << "a prefix is not the state";
    auto first = end(*state);
    EXPECT_TRUE(first.success);
    EXPECT_EQ(first.error, nullptr);
    ASSERT_NE(first.result.account, nullptr);
    EXPECT_FALSE(first.result.account->hasErrorState()) << "a relogin mends the account";
    // Read again from the store, because the account in the result could be mended while the
    // stored one is not.
    EXPECT_FALSE(T::accounts().front()->needsRelogin());
    // A state is spent by its first successful end, so a repeated callback gets the login session
    // error and not a second success.
    auto reused = end(*state);
    EXPECT_FALSE(reused.success);
    ASSERT_NE(reused.error, nullptr);
    EXPECT_EQ(reused.error->code(), XJHealthRecordsErrorLoginSession);

    // One second past the lifetime. The other session was never ended, so age is the only thing
    // that can make it fail.
    advance(XJClinicalLoginSessionLifetime + 1);
    EXPECT_FALSE(end(*other->queryValue("state")).success) << "expired";
    // Neither session may linger: one was ended and the other expired.
    EXPECT_TRUE(T::openLoginStates().empty());
}

// Each case opens a new session, because ending one spends its state, and scripts the outcome just
// before the end.
TEST_F(XJClinicalAccountsTest, ScriptedLoginEndsGiveTheirResults) {
    auto made = T::account("New Clinic");
    struct Case {
        const char* name;
        T::LoginEnd script;
        bool success;
        bool hasAccount;
        bool alternate;
    };
    // The script holds an account, an alternate credential and an error, in that order. Success
    // without an account is allowed. An alternate credential counts as not successful, although
    // the script itself has no error.
    const Case cases[] = {
        {"an account", {made, std::nullopt, nullptr}, true, true, false},
        {"no account", {nullptr, std::nullopt, nullptr}, true, false, false},
        {"another credential", {nullptr, std::string("cred-7"), nullptr}, false, false, true},
        {"an error", {nullptr, std::nullopt, KQError::make("com.kq.test", 3)}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto url = answerOf<URLAnswer>([&](auto done) {
            records->beginInitialLoginSessionForGatewayCompletion(T::gateway("g"), [done](auto u, KQErrorRef e) { done({u, e}); });
        }).first;
        ASSERT_TRUE(url);
        T::scriptLoginEnd(c.script);
        auto result = end(*url->queryValue("state"));
        EXPECT_EQ(result.success, c.success);
        EXPECT_EQ(result.result.account != nullptr, c.hasAccount);
        EXPECT_EQ(result.result.alternateCredentialPersistentID.has_value(), c.alternate);
        // Success and error exclude each other. For the alternate credential this means the store
        // has to supply an error of its own.
        EXPECT_EQ(result.error == nullptr, c.success);
    }
    // One of the four cases yields an account, so exactly that one is stored, and the other three
    // add nothing.
    EXPECT_EQ(T::accounts(), std::vector<XJClinicalAccountRef>{made}) << "the account a login made is kept";
}

// Whatever stops the session, the caller gets an error and no URL, and no state may be left open
// that a later callback could end.
TEST_F(XJClinicalAccountsTest, ASessionThatCannotBeginGivesNoURLAndKeepsNoState) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        XJClinicalAccountRef account;
    };
    // Failures are scripted inside arrange, so each is set up right before its own case and can't
    // hit an earlier one. The cases without a script fail because of the account they pass.
    const Case cases[] = {
        {"no random state", [] { KQCryptoTesting::failNextRandomDraw(); }, T::account("A")},
        {"store error", [] { T::failNextLoginSession(KQError::make("com.kq.test", 1)); }, T::account("B")},
        {"login page not https", [] {}, T::account("C", "", {}, 1, T::gateway("plain", 1, "http://login.example.test/"))},
        {"no account", [] {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        auto [url, error] = beginRelogin(c.account);
        EXPECT_FALSE(url);
        EXPECT_NE(error, nullptr);
        EXPECT_TRUE(T::openLoginStates().empty());
    }
}

// Stores the queue along with each state, so a test can check where the notification ran as well
// as what it said.
class Listener : public XJHealthRecordsIngestionStateListener {
public:
    void healthRecordsIngestionStateDidChange(int64_t state) override { states.push_back({state, KQQueue::current()}); }
    std::vector<std::pair<int64_t, KQQueueRef>> states;
};

TEST_F(XJClinicalAccountsTest, IngestionTellsLiveListenersOnTheStoreQueueAndTheStateReadsAtOnce) {
    auto listener = std::make_shared<Listener>();
    auto dropped = std::make_shared<Listener>();
    records->addIngestionStateListener(listener);
    records->addIngestionStateListener(listener);
    records->addIngestionStateListener(dropped);
    // Drops the test's only reference while the listener is still registered, so the notifications
    // below have to cope with one whose owner has let go.
    dropped.reset();
    EXPECT_EQ(records->ingestionState(), XJHealthRecordsIngestionStateIdle);
    auto [ok, error] = answerOf<std::pair<bool, KQErrorRef>>([&](auto done) {
        records->ingestHealthRecordsWithOptionsCompletion(0, [done](bool s, KQErrorRef e) { done({s, e}); });
    });
    EXPECT_TRUE(ok);
    // One ingestion gives two changes, to ingesting and back to idle. If the second registration
    // counted, the listener would hold four entries.
    ASSERT_EQ(listener->states.size(), 2u) << "once each, the duplicate registration ignored";
    EXPECT_EQ(listener->states[0].first, XJHealthRecordsIngestionStateIngesting);
    EXPECT_EQ(listener->states[1].first, XJHealthRecordsIngestionStateIdle);
    EXPECT_EQ(listener->states[0].second, records->queue());
    EXPECT_EQ(records->ingestionState(), XJHealthRecordsIngestionStateIdle);
}

// Two accounts have a record each, so the test shows both that the deleted account's record goes
// and that the other account's record stays.
TEST_F(XJClinicalAccountsTest, ADeletedAccountTakesItsRecordsAndTheirObserversHear) {
    auto account = T::account("Clinic");
    auto kept = T::account("Kept");
    T::seedAccount(account);
    T::seedAccount(kept);
    auto mine = XJConditionRecord::make(T::recordFields(T::day(2024, 1, 2), "onsetDate", account->identifier()), {});
    auto theirs = XJConditionRecord::make(T::recordFields(T::day(2024, 1, 3), "onsetDate", kept->identifier()), {});
    XJHealthStoreTesting::addObjects({mine, theirs});
    std::vector<KQUUID> removed;
    // Registered after the records are added, and the queues are drained before the deletion, so
    // the observer is in place when the removal is announced.
    store->addObserverForTypeHandler(XJClinicalType::conditionRecordType(),
                                     [&](const XJObjectTypeRef&, const std::vector<XJSampleRef>&, const std::vector<KQUUID>& r) {
                                         removed.insert(removed.end(), r.begin(), r.end());
                                     });
    runUntilIdle();
    auto [ok, error] = answerOf<std::pair<bool, KQErrorRef>>([&](auto done) {
        records->deleteAccountWithIdentifierCompletion(account->identifier(), [done](bool s, KQErrorRef e) { done({s, e}); });
    });
    EXPECT_TRUE(ok);
    // One identifier, the deleted account's record. A removal that ignored the account would list
    // the kept record too.
    EXPECT_EQ(removed, std::vector<KQUUID>{mine->UUID()});
    EXPECT_EQ(T::accounts(), std::vector<XJClinicalAccountRef>{kept});

    // Deleting the same identifier again must fail, because the account is no longer there.
    auto again = answerOf<std::pair<bool, KQErrorRef>>([&](auto done) {
        records->deleteAccountWithIdentifierCompletion(account->identifier(), [done](bool s, KQErrorRef e) { done({s, e}); });
    });
    EXPECT_FALSE(again.first);
    EXPECT_NE(again.second, nullptr);
}

// Ingestion keeps the document's exact bytes and the resource types found in it. A document that
// is refused leaves no entry behind.
TEST_F(XJClinicalAccountsTest, AStaticAccountIsMadeOnceAndAFHIRDocumentIsReadWholeAndJournalled) {
    using Made = std::pair<XJClinicalAccountRef, KQErrorRef>;
    auto make = [&] {
        return answerOf<Made>([&](auto done) {
            records->createStaticAccountWithTitleSubtitleDescriptionOnlyIfNeededForSimulatedGatewayIDCompletion(
                "Sample", "Town", "About", "SIM_g1", [done](auto a, KQErrorRef e) { done({a, e}); });
        });
    };
    auto first = make().first;
    ASSERT_NE(first, nullptr);
    // The second call with the same simulated gateway ID has to return the existing account, not a
    // copy.
    EXPECT_EQ(make().first, first) << "only if needed";
    EXPECT_EQ(first->gateway()->externalID(), "SIM_g1");

    // Writes the text to a file and hands over an open descriptor. Ingestion answers later, so the
    // descriptor must stay open until answerOf has drained the queues, and is closed after that.
    // The same path is reused, so each call replaces the previous text.
    auto ingest = [&](const std::string& text, const KQUUID& account) {
        writeFile("tmp/doc.json", text);
        const int fd = ::open(pathUnderRoot("tmp/doc.json").c_str(), O_RDONLY);
        EXPECT_GE(fd, 0);
        auto answer = answerOf<std::pair<bool, KQErrorRef>>([&](auto done) {
            records->ingestHealthRecordsWithFHIRDocumentHandleAccountIdentifierOptionsCompletion(
                fd, account, 0, [done](bool s, KQErrorRef e) { done({s, e}); });
        });
        ::close(fd);
        return answer;
    };
    const std::string batch = R"({"resourceType":"Bundle","entry":[{"resource":{"resourceType":"Observation"}},)"
                              R"({"resource":{"resourceType":"Condition"}}]})";
    EXPECT_TRUE(ingest(batch, first->identifier()).first);
    ASSERT_EQ(T::ingestedDocuments().size(), 1u);
    // The bundle's own type comes first, then those of its entries in document order.
    EXPECT_EQ(T::ingestedDocuments()[0].resourceTypes, (std::vector<std::string>{"Bundle", "Observation", "Condition"}));
    EXPECT_EQ(T::ingestedDocuments()[0].bytes, batch);

    struct Case {
        const char* name;
        std::string text;
        KQUUID account;
    };
    // The first 20 characters end inside the word "Bundle", so the JSON breaks off in the middle
    // of a string. The second text is valid JSON but has an array at the top. The third is a good
    // document with an account identifier nobody seeded.
    const Case cases[] = {
        {"truncated", batch.substr(0, 20), first->identifier()},
        {"not an object", "[1,2]", first->identifier()},
        {"unknown account", batch, KQUUID::random()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [ok, error] = ingest(c.text, c.account);
        EXPECT_FALSE(ok);
        EXPECT_NE(error, nullptr);
    }
    // Still the one good document: none of the three failures was recorded.
    EXPECT_EQ(T::ingestedDocuments().size(), 1u);
}

// An alternate credential has to be offered by a login end before it can replace an account, and
// the offer is tied to that account and spent by its use.
TEST_F(XJClinicalAccountsTest, AnAccountIsReplacedOnlyByTheCredentialOfferedForItOnceAndItsRecordsGo) {
    auto account = T::account("Clinic", "Dr. Lane");
    auto other = T::account("Other");
    T::seedAccount(account);
    T::seedAccount(other);
    auto mine = XJConditionRecord::make(T::recordFields(T::day(2024, 1, 2), "onsetDate", account->identifier()), {});
    XJHealthStoreTesting::addObjects({mine});
    auto url = beginRelogin(account).first;
    ASSERT_TRUE(url);
    // This is how the offer is made: the script names both the account and the credential, and
    // ending the relogin session reports the credential back.
    T::scriptLoginEnd({account, std::string("cred-9"), nullptr});
    ASSERT_TRUE(end(*url->queryValue("state")).result.alternateCredentialPersistentID);

    using Answer = std::pair<bool, KQErrorRef>;
    auto replace = [&](const KQUUID& identifier, const std::string& credential) {
        return answerOf<Answer>([&](auto done) {
            records->replaceAccountWithNewAccountForAccountWithIdentifierUsingCredentialWithPersistentIDCompletion(
                identifier, credential, [done](bool s, KQErrorRef e) { done({s, e}); });
        });
    };
    struct Refused {
        const char* name;
        KQUUID account;
        std::string credential;
        int64_t code;
    };
    // These run before the real replacement, while the offer of cred-9 is open, and must not
    // consume it. The third case uses the right credential on the wrong account. The last shows
    // that an unknown account gives not found, whatever the credential.
    const Refused refused[] = {
        {"a credential never offered", account->identifier(), "cred-8", XJHealthRecordsErrorValidation},
        {"an empty credential", account->identifier(), "", XJHealthRecordsErrorValidation},
        {"offered for another account", other->identifier(), "cred-9", XJHealthRecordsErrorValidation},
        {"an unknown account", KQUUID::random(), "cred-9", XJHealthRecordsErrorNotFound},
    };
    for (const auto& r : refused) {
        auto [ok, error] = replace(r.account, r.credential);
        EXPECT_FALSE(ok) << r.name;
        ASSERT_NE(error, nullptr) << r.name;
        EXPECT_EQ(error->code(), r.code) << r.name;
    }
    EXPECT_EQ(T::accounts().size(), 2u) << "a refused replacement changes nothing";

    auto [ok, error] = replace(account->identifier(), "cred-9");
    EXPECT_TRUE(ok);
    EXPECT_EQ(error, nullptr);
    // A copy of the list, so `made` below stays valid when the store is asked to replace an
    // account again.
    const auto now = T::accounts();
    ASSERT_EQ(now.size(), 2u);
    // The replaced account stood first and the new one is last, so the result is a removal
    // followed by an addition, not an edit in place.
    EXPECT_EQ(now[0], other);
    const auto& made = now[1];
    EXPECT_NE(made->identifier(), account->identifier());
    EXPECT_EQ(made->gateway(), account->gateway());
    EXPECT_EQ(made->title(), "Clinic");
    EXPECT_FALSE(made->lastFetchDate()) << "nothing fetched for the new patient yet";
    // The new account needs its own source. Sharing the bundle identifier would tie it to the old
    // patient's source.
    EXPECT_NE(made->clinicalSource()->bundleIdentifier(), account->clinicalSource()->bundleIdentifier());
    // Three outcomes stay distinct: unset means the query never answered, 99 means it answered
    // without a list, and 0 is the expected empty list.
    std::optional<size_t> left;
    store->executeQuery(XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
        XJClinicalType::conditionRecordType(), std::nullopt, 0, {},
        [&left](const std::shared_ptr<XJSampleQuery>&, std::optional<std::vector<XJSampleRef>> r, KQErrorRef) { left = r ? r->size() : 99; }));
    runUntilIdle();
    EXPECT_EQ(left, 0u) << "the old patient's records went with the account";
    // Uses the new account's identifier, so the refusal is about the spent offer and not about an
    // unknown account.
    EXPECT_EQ(replace(made->identifier(), "cred-9").second->code(), XJHealthRecordsErrorValidation) << "an offer replaces once";
}

// With lifetime L, the first session for gone starts at 0, the one for kept at L - 10, and the
// clock then moves to L + 10. The first is 10 seconds past its lifetime, while kept's is 20
// seconds old. The second session for gone is new, so expiry can't explain its removal; the
// deleted account has to.
TEST_F(XJClinicalAccountsTest, PruningDropsExpiredSessionsAndThoseOfAccountsGoneAndAFailureIsAnswered) {
    auto kept = T::account("Kept");
    auto gone = T::account("Gone");
    T::seedAccount(kept);
    T::seedAccount(gone);
    ASSERT_TRUE(beginRelogin(gone).first);
    advance(XJClinicalLoginSessionLifetime - 10);
    ASSERT_TRUE(beginRelogin(kept).first);
    // Taken right after kept's session began, when the newest state is the last in the list.
    auto keptState = T::openLoginStates().back();
    advance(20);
    ASSERT_TRUE(beginRelogin(gone).first);
    answerOf<bool>([&](auto done) { records->deleteAccountWithIdentifierCompletion(gone->identifier(), [done](bool s, KQErrorRef) { done(s); }); });

    using Answer = std::pair<bool, KQErrorRef>;
    auto prune = [&] {
        return answerOf<Answer>([&](auto done) { records->pruneAuthenticationDataWithCompletion([done](bool s, KQErrorRef e) { done({s, e}); }); });
    };
    EXPECT_TRUE(prune().first);
    EXPECT_EQ(T::openLoginStates(), std::vector<std::string>{keptState}) << "the expired one and the one of the deleted account went";

    // Applies to one prune, so the call after the failing one has to succeed again.
    T::failNextPrune(KQError::make("com.kq.test", 5));
    auto failed = prune();
    EXPECT_FALSE(failed.first);
    ASSERT_NE(failed.second, nullptr);
    EXPECT_EQ(failed.second->code(), 5);
    EXPECT_TRUE(prune().first) << "the scripted failure is spent";
}

}  // namespace
