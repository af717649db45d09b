/*
 * Tests the setup controller, first over an in-process link and then without one, along with the
 * small lookups used by setup pages. The link tests drive a simulated clock: they raise or drop
 * the link, advance the time, and compare what reached the watch's peer with the failures posted
 * and the delegate's counts. The other tests read the controller's own request log and the values
 * returned by the helper functions.
 */
#include <gtest/gtest.h>

#include "platform/devicelink/QLXTestLink.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/kits/setupsupport/QDRZizaziWatchAttributes.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class QDRZizaziTests : public KQTestEnvironment {};

// Counts the calls, so a test can tell one report from a repeated one.
class LinkDelegate : public QDRZizaziControllerDelegate {
public:
    void transportBecameUnreachable() override { ++unreachable; }
    void transportBecameReachable() override { ++reachable; }
    int unreachable = 0, reachable = 0;
};

// The controller over the in-process link, with a watch whose setup side only records.
class QDRZizaziLinkTests : public KQTestEnvironment {
protected:
    // The link and its peer are in place before the controller is made. The watch starts paired
    // but with its link down, so the first requests have to wait.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        link = QLXTestLink::install();
        link->pairWatch(watch, {}, {.makeDefault = true, .linkUp = false});
        peer = std::make_shared<QLXPeer>(QDRZizaziLinkService);
        link->addPeer(watch, peer);
        controller = QDRZizaziController::init();
        controller->setDelegate(delegate);
        // Collects the error text of each failed request; the tests use the number of entries to
        // see how many requests were given up.
        failures = KQNotificationCenter::defaultCenter().addObserverForName(
            QDRZizaziMessageSendFailedNotification, nullptr, KQQueue::main(),
            [this](const KQNotification& n) { failed.push_back(n.userInfo["error"].stringValue()); });
    }
    // The observer block holds a plain pointer to this fixture, so it is removed first. The queues
    // then run once more, to finish work the controller left behind while the environment still
    // exists.
    void TearDown() override {
        KQNotificationCenter::defaultCenter().removeObserver(failures);
        controller.reset();
        runUntilIdle();
        KQTestEnvironment::TearDown();
    }
    std::vector<std::string> requestsAtWatch() const {
        std::vector<std::string> out;
        // Reads the names back out of the payloads the peer received, so the tests see what went
        // over the link and not what the controller says it sent.
        for (const auto& m : peer->received())
            out.push_back(KQPlist::valueFromData(m.payload).dictionaryValue()["Request"].stringValue());
        return out;
    }

    KQUUID watch = KQUUID::random();
    std::shared_ptr<QLXTestLink> link;
    std::shared_ptr<QLXPeer> peer;
    std::shared_ptr<QDRZizaziController> controller;
    std::shared_ptr<LinkDelegate> delegate = std::make_shared<LinkDelegate>();
    KQObserverToken failures;
    std::vector<std::string> failed;
};

TEST_F(QDRZizaziLinkTests, RequestsWaitBoundedForTheLinkAndThoseLeftGoInOrder) {
    controller->setWaitingRequestTimeout(5);
    controller->tellTrovikToPushControllerType(3);
    // Twelve times the time-out, yet nothing fails, because the time-out does not apply until the
    // link has been up once.
    advance(60);
    EXPECT_TRUE(failed.empty()) << "before the watch was ever reachable (still pairing) a request waits for it";
    link->setLinkUp(watch, true);
    advance(1);
    EXPECT_EQ(requestsAtWatch(), std::vector<std::string>{"push"});
    link->setLinkUp(watch, false);
    advance(1);
    controller->tellTrovikToPushControllerType(3);
    // The link has been up by now, so the same request fails once its five seconds have passed.
    advance(6);
    EXPECT_EQ(failed.size(), 1u) << "the push waited past its time-out";
    // Fills the waiting list to its limit. The crown request is then one too many and pushes out
    // the first marker deletion, which is reported as a failure.
    for (size_t i = 0; i < QDRZizaziController::kMaxWaitingRequests; ++i) controller->tellTrovikToDeleteWarrantySentinel();
    controller->tellTrovikToSeCrownOrientationRight(1);
    runUntilIdle();
    EXPECT_EQ(failed.size(), 2u) << "the oldest waiting request made room";
    link->setLinkUp(watch, true);
    advance(1);
    auto atWatch = requestsAtWatch();
    // The first push from before plus a full waiting list. The push that timed out and the request
    // that was pushed out must not turn up here.
    ASSERT_EQ(atWatch.size(), QDRZizaziController::kMaxWaitingRequests + 1);
    EXPECT_EQ(atWatch[1], "deleteMarker");
    EXPECT_EQ(atWatch.back(), "crownSide");
    controller->tellTrovikToPopToControllerType(2);
    advance(1);
    EXPECT_EQ(requestsAtWatch().back(), "pop") << "with the link up a request goes at once";
    EXPECT_EQ(failed.size(), 2u);
}

// Walks the clock around a time-out of 10 seconds: nothing at 5, one report at 11, and no second
// report however long the link stays down.
TEST_F(QDRZizaziLinkTests, TheLinkDownPastItsTimeOutIsUnreachableOnceUnlessSuppressed) {
    controller->setTransportReachabilityTimeout(10);
    link->setLinkUp(watch, true);
    advance(1);
    link->setLinkUp(watch, false);
    advance(5);
    EXPECT_EQ(delegate->unreachable, 0);
    advance(6);
    EXPECT_EQ(delegate->unreachable, 1);
    advance(30);
    EXPECT_EQ(delegate->unreachable, 1);
    link->setLinkUp(watch, true);
    advance(1);
    EXPECT_EQ(delegate->reachable, 1);

    // Suppression is set before the link drops, so the 20 seconds that follow pass without a
    // report.
    controller->setShouldSuppressTransportReachabilityTimeout(true);
    link->setLinkUp(watch, false);
    advance(20);
    EXPECT_EQ(delegate->unreachable, 1) << "suppressed";
    controller->setShouldSuppressTransportReachabilityTimeout(false);
    // The link has already been down for 20 seconds, but the time-out counts from this reset:
    // nothing at 9 seconds, a report by 11.
    controller->resetTransportReachabilityTimer();
    advance(9);
    EXPECT_EQ(delegate->unreachable, 1);
    advance(2);
    EXPECT_EQ(delegate->unreachable, 2) << "the reset started the time-out again";
}

TEST_F(QDRZizaziLinkTests, AnAnswerOutsideSixteenBitsOrForNoRequestIsIgnored) {
    link->setLinkUp(watch, true);
    std::vector<uint16_t> answers;
    controller->tellWatchLanguagesAndLocaleWithCompletion([&](uint16_t r) { answers.push_back(r); });
    advance(1);
    ASSERT_EQ(peer->received().size(), 1u);
    // The sequence number is taken from the request as sent, because an answer is matched to its
    // request by that number.
    const int64_t sequence = KQPlist::valueFromData(peer->received()[0].payload).dictionaryValue()["Sequence"].integerValue();
    // The four answers are out of range, for another request, valid, and a repeat. 70000 cut to 16
    // bits would read 4464, so it must be dropped whole. It must also leave the request pending,
    // or the 7 could not be accepted.
    for (KQDictionary answer : {KQDictionary{{"Answer", "languageResult"}, {"Sequence", sequence}, {"Result", 70000}},
                                KQDictionary{{"Answer", "languageResult"}, {"Sequence", sequence + 9}, {"Result", 4}},
                                KQDictionary{{"Answer", "languageResult"}, {"Sequence", sequence}, {"Result", 7}},
                                KQDictionary{{"Answer", "languageResult"}, {"Sequence", sequence}, {"Result", 8}}})
        peer->sendData(*KQPlist::dataFromValue(answer, KQPlistFormat::Binary));
    // A single byte that is no property list must be ignored as well.
    peer->sendData(KQData{'x'});
    advance(1);
    EXPECT_EQ(answers, std::vector<uint16_t>{7}) << "once, in range, for its own request";
}

// No link is installed here, so the request log shows that the controller records calls whether or
// not they can be sent.
TEST_F(QDRZizaziTests, RecordsTheTransactionAndMirroredTypesAndCountsSuccessTypes) {
    auto controller = QDRZizaziController::init();
    controller->beginSetupTransaction();
    EXPECT_TRUE(controller->isInSetupTransaction());
    controller->tellTrovikToPushControllerType(3);
    controller->tellTrovikToPopToControllerType(2);
    controller->endSetupTransaction();
    EXPECT_FALSE(controller->isInSetupTransaction());
    EXPECT_EQ(controller->requests(), (std::vector<std::string>{"begin", "push 3", "pop 2", "end"}));

    EXPECT_EQ(QDRZizaziPhaseDescription(3), "PhaseTermsAndConditions");
    // A number without a name falls back to the number itself, as the success types do further
    // down.
    EXPECT_EQ(QDRZizaziPhaseDescription(99), "Phase99");
    QDRZizaziAggregateReporter::incrementSuccessType(20);
    QDRZizaziAggregateReporter::incrementSuccessType(20);
    EXPECT_EQ(QDRZizaziAggregateReporter::countForSuccessType(20), 2u);
    EXPECT_EQ(QDRZizaziAggregateReporter::countForSuccessType(14), 0u);
    EXPECT_EQ(QDRZizaziAggregateReporter::successTypeDescription(22), "UserDeclinedTerms");
    EXPECT_EQ(QDRZizaziAggregateReporter::successTypeDescription(99), "successType99");

    // With no coordinator running the first sync counts as complete; the test override then takes
    // its place.
    EXPECT_TRUE(QDRZizaziIsTwinSyncComplete());
    QDRZizaziSetTwinSyncCompleteForTesting(false);
    EXPECT_FALSE(QDRZizaziIsTwinSyncComplete());
}

TEST_F(QDRZizaziTests, AnAdvertisedNameGivesItsInformationOnlyInThePayloadLayout) {
    struct Case {
        const char* name;
        bool valid;
        const char* shortName;
        // The last three letters carry version, material and size, counted from A as 0: "DFC"
        // gives 3, 5 and 2, and the text before them is the short name. "Watch" ends in lower case
        // and "Watch-A!" in signs, so neither has the layout.
        int64_t version, material, size;
    } cases[] = {
        {"WatchCAA", true, "Watch", 2, 0, 0},
        {"AlphaDFC", true, "Alpha", 3, 5, 2},
        {"Watch", false, "", 0, 0, 0},
        {"Watch-A!", false, "", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = QDRZizaziAdvertisingInfoFromName(c.name);
        ASSERT_EQ(info.has_value(), c.valid);
        // For a name without the layout the check above is the whole test; there is nothing to
        // read from an empty result.
        if (!info) continue;
        EXPECT_EQ(info->name, c.shortName);
        EXPECT_EQ(info->version, c.version);
        EXPECT_EQ(info->material, c.material);
        EXPECT_EQ(info->size, c.size);
    }
    auto attributes = QDRZizaziWatchAttributeController::sharedDeviceController();
    attributes->setMaterial(5);
    attributes->setInternalSize(2);
    EXPECT_EQ(attributes->description(), "material 5 size 2");
}

TEST_F(QDRZizaziTests, TheLanguageRequestIsRecordedAndAnsweredOnce) {
    auto controller = QDRZizaziController::init();
    std::vector<uint16_t> answers;
    controller->tellWatchLanguagesAndLocaleWithCompletion([&](uint16_t result) { answers.push_back(result); });
    EXPECT_EQ(controller->requests().back(), "languageAndLocale");
    // 0xBEEF is above the signed 16-bit range, so it arrives unchanged only if the result stays
    // unsigned all the way.
    EXPECT_TRUE(controller->_answerLanguagesAndLocaleForTesting(0xBEEF));
    // The first answer used up the pending request, so a second finds none and the completion does
    // not run again.
    EXPECT_FALSE(controller->_answerLanguagesAndLocaleForTesting(1)) << "nothing pending";
    EXPECT_EQ(answers, std::vector<uint16_t>{0xBEEF});
}

}  // namespace

namespace {

TEST(QDRZizaziWatchAttributes, HousingColoursMapByTensAndResourceNamesCarryEveryValue) {
    struct Case {
        int64_t housing, material;
    } cases[] = {{0, 0}, {7, 0}, {10, 1}, {21, 2}, {39, 3}, {45, 4}, {59, 5}, {60, 0}, {-20, 0}};
    for (const auto& c : cases) EXPECT_EQ(QDRZizaziMaterialForCLHSValue(c.housing), c.material) << c.housing;
    EXPECT_EQ(QDRZizaziResourceName("Outro2", 3, 2, 5), "Outro2-3-2-5");
    // Two sizes of the same artwork must not share a name, or one would stand in for the other.
    EXPECT_NE(QDRZizaziResourceName("overlay", 1, 2, 4), QDRZizaziResourceName("overlay", 1, 7, 4));
    EXPECT_EQ(QDRZizaziWatchEdition(), 0);
    QDRZizaziSetWatchEdition(3);
    EXPECT_EQ(QDRZizaziWatchEdition(), 3);
    // The edition is shared by the whole process, so it goes back to 0, the value the check above
    // expects at the start.
    QDRZizaziSetWatchEdition(0);
}

}  // namespace
