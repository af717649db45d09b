/*
 * Tests how VMVoicemailGreetingController turns the service's task notices into one answer for
 * each fetch or save. A test starts a request, posts scripted task notices or advances the clock,
 * and reads the reply that the fixture's callbacks stored. Task type 3 ends a fetch, while types 6
 * and 7 end a save. The service's journal shows what was sent to it, which matters where a request
 * must send nothing.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/kits/voicemail/VMStore.h"
#include "platform/log/KQLogTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "voicemail/Daemon/VMVoicemailGreetingController.h"

namespace {

// Also given to the subscription as its label, so the account the tests ask for is the one the
// service stands for.
const KQUUID kAccount = *KQUUID::initWithUUIDString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

class GreetingControllerTest : public KQTestEnvironment {
protected:
    VVServiceRef service;
    VMVoicemailGreetingControllerRef controller;
    // The callbacks count replies and overwrite the fields below. Those fields keep their last
    // values, so a test checks the count before it trusts them.
    int fetchReplies = 0, saveReplies = 0;
    VMVoicemailGreetingRef greeting;
    KQErrorRef error;
    std::optional<bool> success;

    void SetUp() override {
        KQTestEnvironment::SetUp();
        auto context = QTQIPCServiceSubscriptionContext::initWithSlot(1, std::string("6505550100"),
                                                                      kAccount.UUIDString(), true);
        service = VVService::serviceWithIdentifierSubscriptionStateRequestController("S1", context,
                                                                                     VMCarrierStateRequestController::init());
        controller = VMVoicemailGreetingController::initWithService(service);
    }
    // Replaces the service and the controller together. The new service starts with an empty
    // journal, and the new controller observes that service instead of the old one. Subscription
    // and state controller are carried over.
    void fresh() {
        service = VVService::serviceWithIdentifierSubscriptionStateRequestController(
            "S1", service->subscription(), service->stateRequestController());
        controller = VMVoicemailGreetingController::initWithService(service);
    }
    void fetch() {
        controller->greetingForAccountUUIDCompletion(kAccount, [this](VMVoicemailGreetingRef g, KQErrorRef e) {
            ++fetchReplies;
            greeting = g;
            error = e;
        });
    }
    void save(uint64_t type, std::optional<KQURL> url, double duration) {
        controller->setGreetingForAccountUUIDCompletion(VMVoicemailGreeting::initWithTypeURLDuration(type, url, duration),
                                                        kAccount, [this](bool ok, KQErrorRef e) {
                                                            ++saveReplies;
                                                            success = ok;
                                                            error = e;
                                                        });
    }
    size_t journalCount(const std::string& prefix) {
        size_t n = 0;
        // rfind with position 0 can match only at the start of the line, so this counts the
        // entries that begin with the prefix.
        for (auto& line : service->journal()) n += line.rfind(prefix, 0) == 0;
        return n;
    }
    std::string greetingFile(const std::string& contents) {
        // Lies in the store's Greetings directory. A similar file outside it is refused, as the
        // unreadable greeting test shows.
        std::string path = VMStore::directoryPath() + "/Greetings/custom.amr";
        writeFile(path, contents);
        return path;
    }
};

// A void function, as ASSERT_TRUE requires. A null error ends this helper before it is
// dereferenced, but the calling test carries on.
void expectError(const KQErrorRef& error, int64_t code) {
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), "com.orvane.callwright");
    EXPECT_EQ(error->code(), code);
    EXPECT_TRUE(error->userInfo().empty());
}

TEST_F(GreetingControllerTest, FetchEndAnswersTheServiceTypeCappedWithTheGreetingPath) {
    struct Case {
        uint64_t mailboxType, expectedType;
        // Types up to 3 pass through and 5 is capped to 3. The empty path in the last case has to
        // give a greeting without a URL.
        std::string path;
    } cases[] = {{0, 0, "/tmp/x/g.amr"}, {2, 2, "/tmp/x/g.amr"}, {3, 3, "/tmp/x/g.amr"}, {5, 3, ""}};
    for (const auto& c : cases) {
        fresh();
        service->setScriptedMailboxGreetingType(c.mailboxType);
        // The provider refers to this round's case. That holds because fresh() installs a new
        // controller at the start of the next round.
        controller->setGreetingPathProvider([&](const KQUUID&) { return c.path; });
        fetchReplies = 0;
        fetch();
        EXPECT_EQ(journalCount("retrieveGreetingForAccountUUID:" + kAccount.UUIDString()), 1u);
        // The second argument marks a task that will be retried, so the request is still open.
        service->postTaskEnded(3, true);
        EXPECT_EQ(fetchReplies, 0) << "a retried task keeps waiting";
        service->postTaskEnded(6, false);
        EXPECT_EQ(fetchReplies, 0) << "a save notice is not the fetch's";
        service->postTaskEnded(3, false);
        ASSERT_EQ(fetchReplies, 1);
        ASSERT_TRUE(greeting);
        EXPECT_FALSE(error);
        EXPECT_EQ(greeting->type(), c.expectedType);
        EXPECT_EQ(greeting->url().has_value(), !c.path.empty());
        if (greeting->url()) {
            EXPECT_EQ(greeting->url()->path(), c.path);
        }
        EXPECT_FALSE(controller->isWaitingForFetch());
        service->postTaskEnded(3, false);
        // Twice the 60 seconds a fetch may take, so a timer left running would have added a second
        // reply.
        advance(120);
        EXPECT_EQ(fetchReplies, 1) << "observations and timer ended with the answer";
    }
}

TEST_F(GreetingControllerTest, FetchErrorsAndTimeOut) {
    // A greeting missing on the server answers neither greeting nor error.
    fetch();
    // Code 1033 is the one failure reported as an empty answer. Other errors become 1034, as the
    // next step shows with code 1.
    service->postTaskCancelled(3, false, KQError::make(kVVErrorDomain, 1033));
    ASSERT_EQ(fetchReplies, 1);
    EXPECT_FALSE(greeting);
    EXPECT_FALSE(error);
    EXPECT_TRUE(log().contains("Greeting did not exist on server, even though we expected custom greeting: "));

    fetch();
    service->postTaskEnded(3, false, KQError::make(kVVErrorDomain, 1));
    ASSERT_EQ(fetchReplies, 2);
    expectError(error, 1034);

    fetch();
    // 59 seconds give no reply and the 60th gives the time-out, which uses the same code as a
    // failed fetch.
    advance(59);
    EXPECT_EQ(fetchReplies, 2);
    advance(1);
    ASSERT_EQ(fetchReplies, 3);
    EXPECT_FALSE(greeting);
    expectError(error, 1034);
    service->postTaskEnded(3, false);
    EXPECT_EQ(fetchReplies, 3) << "the time-out stopped the observations";
}

TEST_F(GreetingControllerTest, OnlyTheControllersOwnServiceEndsItsWait) {
    // Shares the subscription and the state controller with the first service, so the controller
    // cannot tell them apart by account and has to match the sender itself.
    auto other = VVService::serviceWithIdentifierSubscriptionStateRequestController("S2", service->subscription(),
                                                                                    service->stateRequestController());
    fetch();
    other->postTaskEnded(3, false);
    EXPECT_EQ(fetchReplies, 0);
    service->postTaskEnded(3, false);
    EXPECT_EQ(fetchReplies, 1);
}

TEST_F(GreetingControllerTest, ASecondFetchJoinsTheRunningOne) {
    fetch();
    int firstReplies = fetchReplies;
    // The in-progress state is scripted by hand. With it set, the controller waits for the running
    // retrieval instead of asking for another.
    service->setScriptedGreetingFetchInProgress(true);
    int second = 0;
    controller->greetingForAccountUUIDCompletion(kAccount, [&](VMVoicemailGreetingRef, KQErrorRef) { ++second; });
    EXPECT_EQ(journalCount("retrieveGreetingForAccountUUID:"), 1u) << "no second retrieval";
    service->postTaskEnded(3, false);
    EXPECT_EQ(second, 1) << "the latest requester is answered";
    // The first requester's block was replaced by the second's, so it is not called when the task
    // ends.
    EXPECT_EQ(fetchReplies, firstReplies);
}

TEST_F(GreetingControllerTest, CustomSaveSendsTheAudioWithWholeSeconds) {
    std::string path = greetingFile("AUDIO");
    save(2, KQURL::fileURLWithPath(path), 7.9);
    // The five bytes of "AUDIO" give data:5, and 7.9 seconds are cut to 7 rather than rounded to
    // 8.
    EXPECT_EQ(journalCount("setGreetingType:2 data:5 duration:7 forAccountUUID:" + kAccount.UUIDString()), 1u);
    EXPECT_EQ(service->lastGreetingData(), KQData({'A', 'U', 'D', 'I', 'O'}));
    service->postTaskEnded(3, false);
    EXPECT_EQ(saveReplies, 0) << "a fetch notice is not the save's";
    // Type 7 belongs to the save too, but this notice says it will be retried, so the save goes on
    // waiting.
    service->postTaskEnded(7, true);
    EXPECT_EQ(saveReplies, 0);
    service->postTaskEnded(6, false);
    ASSERT_EQ(saveReplies, 1);
    EXPECT_TRUE(*success);
    EXPECT_FALSE(error);
    // Longer than the 240 seconds a custom save may wait. No second reply and no reported failure
    // means the timer ended with the answer.
    advance(300);
    EXPECT_EQ(saveReplies, 1);
    EXPECT_TRUE(VMOWDReporter::reportedGreetingFailures().empty());

    save(2, KQURL::fileURLWithPath(path), 3);
    // Whatever code the service gives, here 9, the caller sees 1035.
    service->postTaskEnded(7, false, KQError::make(kVVErrorDomain, 9));
    ASSERT_EQ(saveReplies, 2);
    EXPECT_FALSE(*success);
    expectError(error, 1035);
}

TEST_F(GreetingControllerTest, UnreadableGreetingSendsNothingAndTimesOut) {
    std::string inside = greetingFile("AUDIO");
    // Holds real, readable content, so a refusal is due to where the file lies and not to its
    // absence.
    std::string outside = pathUnderRoot("/var/owner/secret.amr");
    writeFile(outside, "SECRET");
    std::string link = VMStore::directoryPath() + "/Greetings/link.amr";
    ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
    std::string fifo = VMStore::directoryPath() + "/Greetings/fifo.amr";
    // Opening a FIFO for reading normally blocks until a writer appears, so this case would hang
    // the test if the controller simply opened the path.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string big = VMStore::directoryPath() + "/Greetings/big.amr";
    // One byte over the limit, the smallest size that must be refused.
    writeFile(big, std::string(kVMGreetingMaximumBytes + 1, 'x'));
    std::optional<KQURL> urls[] = {
        std::nullopt,
        KQURL::fileURLWithPath(VMStore::directoryPath() + "/Greetings/missing.amr"),
        KQURL::fileURLWithPath(outside),
        KQURL::fileURLWithPath(VMStore::directoryPath() + "/Greetings/../../secret.amr"),
        KQURL::fileURLWithPath(link),
        KQURL::fileURLWithPath(fifo),
        KQURL::fileURLWithPath(big),
        KQURL::URLWithString("https://example.invalid/g.amr"),
    };
    // Goes up by one for each URL. Every save is silent for 239 seconds and fails in the 240th, so
    // an unreadable file is reported by the time-out and not at once.
    int expected = 0;
    for (const auto& url : urls) {
        save(2, url, 3);
        EXPECT_EQ(journalCount("setGreetingType:"), 0u) << (url ? url->absoluteString() : "none");
        advance(239);
        EXPECT_EQ(saveReplies, expected);
        advance(1);
        ASSERT_EQ(saveReplies, ++expected);
        EXPECT_FALSE(*success);
        expectError(error, 1035);
    }
    // The parentheses select the constructor that takes a count and a value: one entry of 2 for
    // each of the eight URLs. Braces would make a list of two numbers.
    EXPECT_EQ(VMOWDReporter::reportedGreetingFailures(), std::vector<int64_t>(std::size(urls), 2));
    // The counter-check: an ordinary file in the Greetings directory is still read, so the
    // refusals above do not come from a reader that rejects everything.
    EXPECT_TRUE(VMReadGreetingAudio(KQURL::fileURLWithPath(inside)));
}

TEST_F(GreetingControllerTest, DefaultGreetingSaveSendsTypeZeroAndNeverTimesOut) {
    // The duration of 12 is dropped: a default greeting goes out with no audio and duration 0.
    save(0, std::nullopt, 12);
    EXPECT_EQ(journalCount("setGreetingType:0 data:0 duration:0 forAccountUUID:" + kAccount.UUIDString()), 1u);
    EXPECT_FALSE(service->lastGreetingData());
    // An hour, far beyond the 240 seconds that end a custom save.
    advance(3600);
    EXPECT_EQ(saveReplies, 0);
    // A cancellation without an error counts as success for the default greeting.
    service->postTaskCancelled(6, false);
    ASSERT_EQ(saveReplies, 1);
    EXPECT_TRUE(*success);
}

}  // namespace
