/*
 * Publishes services from a peripheral manager and plays a remote central that reads, writes and
 * subscribes. A central's request returns a ticket, and RVTesting::result stays empty for it until
 * the answer is released, either by the stack itself or after the delegate's request object has
 * been answered through the manager. The recorder shows which requests reached the phone, so the
 * tests can tell the two kinds of answer apart. Advertising, injected failures, loss of power and
 * characteristic equality are checked as well.
 */
#include <string>
#include <vector>

#include "platform/bluetooth/RVPeripheralManager.h"
#include "platform/bluetooth/RVTesting.h"
#include "platform/bluetooth/tests/RVRecorder.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using Events = std::vector<std::string>;

const KQUUID kService = *KQUUID::initWithUUIDString("9AA4730F-B25C-4CC3-B821-C931559FC196");
const KQUUID kMetadata = *KQUUID::initWithUUIDString("E168D473-8EFD-4485-A1FD-B25EDAD4DCE2");
const KQUUID kPush = *KQUUID::initWithUUIDString("1F9636E6-CA97-4C30-BC5F-C477D6A6CF32");
// This characteristic is published with a stored value, while kMissing below is never published,
// so reads of either one are answered without asking the delegate.
const KQUUID kFixed = *KQUUID::initWithUUIDString("00002A29-0000-1000-8000-00805F9B34FB");
const KQUUID kMissing = *KQUUID::initWithUUIDString("00002A00-0000-1000-8000-00805F9B34FB");
const KQUUID kWatch = *KQUUID::initWithUUIDString("CCCCCCCC-0000-4000-8000-000000000003");

KQData bytes(const std::string& text) { return KQData(text.begin(), text.end()); }

// Gives each test a peripheral manager whose first state report has been delivered and dropped. No
// service is published until a test calls publish.
class RVPeripheralManagerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        queue = KQQueue::serial("com.kq.test.bluetooth");
        recorder = RVRecorder::make(queue);
        manager = RVPeripheralManager::initWithDelegateQueueOptions(recorder->as<RVPeripheralManagerDelegate>(), queue);
        runUntilIdle();
        recorder->take();
    }

    // Adds one service with three characteristics and waits for its confirmation. The recorder
    // must be empty on entry, because the whole event list is compared. A failed assertion here
    // returns from this helper only, and the calling test goes on.
    void publish() {
        auto service = RVMutableService::initWithTypePrimary(kService, true);
        // The value decides who answers a read: with std::nullopt the request goes to the
        // delegate, while "maker" is served by the stack. kPush has no read property, so reading
        // it is refused.
        service->setCharacteristics({
            RVMutableCharacteristic::initWithTypePropertiesValuePermissions(kMetadata, RVCharacteristicPropertyRead,
                                                                            std::nullopt, RVAttributePermissionReadable),
            RVMutableCharacteristic::initWithTypePropertiesValuePermissions(
                kPush, RVCharacteristicPropertyWrite | RVCharacteristicPropertyNotify, std::nullopt,
                RVAttributePermissionWriteEncryptionRequired),
            RVMutableCharacteristic::initWithTypePropertiesValuePermissions(kFixed, RVCharacteristicPropertyRead,
                                                                            bytes("maker"), RVAttributePermissionReadable),
        });
        manager->addService(service);
        runUntilIdle();
        ASSERT_EQ(recorder->events, Events{"service added"});
        recorder->take();
    }

    KQQueueRef queue;
    std::shared_ptr<RVRecorder> recorder;
    std::shared_ptr<RVPeripheralManager> manager;
};

TEST_F(RVPeripheralManagerTest, CentralReadAtAnOffsetGetsExactlyWhatThePhoneAnswers) {
    publish();
    ASSERT_TRUE(RVTesting::centralConnect(kWatch));
    // The ticket identifies this one read. The offset of 3 is passed on to the delegate, which
    // sees it in its request.
    const uint64_t ticket = RVTesting::centralRead(kWatch, kMetadata, 3);
    runUntilIdle();
    ASSERT_EQ(recorder->events, Events{"read request at 3"});
    EXPECT_FALSE(RVTesting::result(ticket));  // not answered yet
    const auto& request = recorder->requests.at(0);
    EXPECT_EQ(request->central()->identifier(), kWatch);
    EXPECT_EQ(request->characteristic()->UUID(), kMetadata);
    // The value must be set before the response is sent. It goes to the central as it stands: all
    // of "data" arrives although the read asked for offset 3, so whoever answers has to apply the
    // offset beforehand.
    request->setValue(bytes("data"));
    manager->respondToRequestWithResult(request, RVATTErrorSuccess);
    manager->respondToRequestWithResult(request, RVATTErrorUnlikelyError);  // a second answer changes nothing
    const auto answer = RVTesting::result(ticket);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->att, RVATTErrorSuccess);
    EXPECT_EQ(answer->value, bytes("data"));
    // The journal counts both calls, while the central keeps the answer of the first.
    EXPECT_EQ(RVTesting::journal("respond").size(), 2u);

    // What the stack answers without asking the phone.
    struct Case {
        const char* name;
        KQUUID characteristic;
        uint16_t offset;
        int64_t att;
        KQData value;
    };
    const std::vector<Case> cases = {
        {"fixed value at an offset", kFixed, 2, RVATTErrorSuccess, bytes("ker")},
        {"offset past a fixed value", kFixed, 6, RVATTErrorInvalidOffset, {}},
        {"not readable", kPush, 0, RVATTErrorReadNotPermitted, {}},
        {"not published", kMissing, 0, RVATTErrorAttributeNotFound, {}},
    };
    recorder->take();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // These answers are there as soon as the read returns, without running the queue.
        const auto got = RVTesting::result(RVTesting::centralRead(kWatch, c.characteristic, c.offset));
        ASSERT_TRUE(got);
        EXPECT_EQ(got->att, c.att);
        EXPECT_EQ(got->value, c.value);
    }
    // Running the queue gives any request a chance to arrive, so the empty list shows that the
    // delegate was not asked in any row.
    runUntilIdle();
    EXPECT_TRUE(recorder->events.empty());
}

// Answers the second write before the first and checks that the central still gets its results in
// the order in which it asked.
TEST_F(RVPeripheralManagerTest, WriteAnswersAreReleasedInRequestOrder) {
    publish();
    ASSERT_TRUE(RVTesting::centralConnect(kWatch));
    const uint64_t first = RVTesting::centralWrite(kWatch, kPush, bytes("one"));
    const uint64_t second = RVTesting::centralWrite(kWatch, kPush, bytes("two"));
    // The stack refuses this write by itself, so it never reaches the delegate. Its result still
    // waits behind the two writes made before it.
    const uint64_t refused = RVTesting::centralWrite(kWatch, kMetadata, bytes("x"));  // not writeable
    runUntilIdle();
    ASSERT_EQ(recorder->events, (Events{"write request one", "write request two"}));

    manager->respondToRequestWithResult(recorder->requests.at(1), RVATTErrorWriteNotPermitted);
    EXPECT_FALSE(RVTesting::result(second));  // held back behind the first
    EXPECT_FALSE(RVTesting::result(refused));
    // Answering the first write releases all three results at once: success for "one", then the
    // earlier refusal of "two", then the stack's own refusal.
    manager->respondToRequestWithResult(recorder->requests.at(0), RVATTErrorSuccess);
    EXPECT_EQ(RVTesting::result(first)->att, RVATTErrorSuccess);
    EXPECT_EQ(RVTesting::result(second)->att, RVATTErrorWriteNotPermitted);
    EXPECT_EQ(RVTesting::result(refused)->att, RVATTErrorWriteNotPermitted);

    // Subscriptions reach the delegate once each.
    recorder->take();
    RVTesting::centralSubscribe(kWatch, kPush);
    // The central is subscribed already, so the repeated call adds no second "subscribed" event.
    RVTesting::centralSubscribe(kWatch, kPush);
    RVTesting::readyToUpdateSubscribers();
    RVTesting::centralUnsubscribe(kWatch, kPush);
    runUntilIdle();
    EXPECT_EQ(recorder->events, (Events{"subscribed", "ready to update", "unsubscribed"}));
}

// Goes through the cases in which the stack refuses: advertising twice, injected failures, reading
// a removed service, and starting while the radio is off.
TEST_F(RVPeripheralManagerTest, AdvertisingAndServicesAnswerAsTheStackWould) {
    const KQDictionary data{{RVAdvertisementDataLocalNameKey, "Phone"},
                            {RVAdvertisementDataServiceUUIDsKey, KQArray{kService}},
                            {RVAdvertisementDataAdvertisingIntervalKey, 48}};
    manager->startAdvertising(data);
    // The second start fails with code 9 but does not disturb the first, whose data is still what
    // the phone advertises.
    manager->startAdvertising(data);
    runUntilIdle();
    EXPECT_EQ(recorder->events, (Events{"advertising", "advertising error RVErrorDomain 9"}));
    EXPECT_EQ(RVTesting::phoneAdvertisement(), KQValue(data));
    const auto starts = RVTesting::journal("startAdvertising");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].details.get(RVAdvertisementDataAdvertisingIntervalKey).integerValue(), 48);

    recorder->take();
    manager->stopAdvertising();
    // Stopping takes effect at once and is not reported to the delegate, so the next event list
    // starts with the injected advertising failure.
    EXPECT_TRUE(RVTesting::phoneAdvertisement().isNil());
    // An injected failure is used up by the next matching call, so it has to be set just before
    // that call. The publish below adds the same service UUID and succeeds.
    RVTesting::failNextAdvertising(KQError::make(RVErrorDomain, RVErrorUnknown));
    manager->startAdvertising(data);
    RVTesting::failNextAddService(KQError::make(RVErrorDomain, RVErrorInvalidParameters));
    manager->addService(RVMutableService::initWithTypePrimary(kService, true));
    runUntilIdle();
    EXPECT_EQ(recorder->events, (Events{"advertising error RVErrorDomain 0", "service added error RVErrorDomain 1"}));

    // Removed services are gone for centrals.
    recorder->take();
    publish();
    manager->removeAllServices();
    ASSERT_TRUE(RVTesting::centralConnect(kWatch));
    // The stack would have answered this characteristic from its stored value, so the error comes
    // from the removal and not from a delegate that did not reply.
    EXPECT_EQ(RVTesting::result(RVTesting::centralRead(kWatch, kFixed))->att, RVATTErrorAttributeNotFound);

    // Radio off: nothing can start, and centrals are dropped.
    recorder->take();
    RVTesting::setPeripheralState(RVManagerState::PoweredOff);
    // The start is still answered, with an error after the state report, so a caller waiting for
    // the advertising callback is not left without one.
    manager->startAdvertising(data);
    runUntilIdle();
    EXPECT_EQ(recorder->events, (Events{"state 4", "advertising error RVErrorDomain 14"}));
    EXPECT_FALSE(RVTesting::isConnected(kWatch));
    // Besides dropping the connected central, the state change keeps it from connecting again
    // while the radio is off.
    EXPECT_FALSE(RVTesting::centralConnect(kWatch));
}

// Changes one field at a time against the same base: UUID, properties, permissions, then value. A
// field left out of the comparison makes exactly its own line fail.
TEST_F(RVPeripheralManagerTest, CharacteristicEqualityComparesEveryField) {
    auto make = [](KQUUID uuid, uint32_t properties, std::optional<KQData> value, uint32_t permissions) {
        return RVMutableCharacteristic::initWithTypePropertiesValuePermissions(uuid, properties, std::move(value),
                                                                               permissions);
    };
    const auto base = make(kPush, 0x08, std::nullopt, 0x02);
    // Two separately created objects with the same fields must be equal, so the comparison cannot
    // rest on object identity.
    EXPECT_TRUE(base->isEqual(*make(kPush, 0x08, std::nullopt, 0x02)));
    EXPECT_FALSE(base->isEqual(*make(kMetadata, 0x08, std::nullopt, 0x02)));
    EXPECT_FALSE(base->isEqual(*make(kPush, 0x0A, std::nullopt, 0x02)));
    EXPECT_FALSE(base->isEqual(*make(kPush, 0x08, std::nullopt, 0x08)));
    EXPECT_FALSE(base->isEqual(*make(kPush, 0x08, bytes("v"), 0x02)));
}

}  // namespace
