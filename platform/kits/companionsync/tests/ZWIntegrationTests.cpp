// The companion-sync service across processes: this binary is the phone, the
// watch simulator hosts the watch half and the test drives it through its
// control socket.

#include <gtest/gtest.h>

#include <mutex>

#include "platform/devicelink/QLXLinkRecord.h"
#include "platform/devicelink/QLXSocketLink.h"
#include "platform/kits/companionsync/ZWService.h"
#include "platform/testing/KQIntegrationTest.h"

namespace {

constexpr const char* kService = "com.kq.test.companionsync";

// Copies the characters without a terminator, so the bytes compare equal to what the simulator
// reports back.
KQData bytesOf(const std::string& s) { return KQData(s.begin(), s.end()); }

// Plays both delegates of the phone. The callbacks run on the service's delegate queue while the
// test body waits on its own thread, so the lists are guarded by the mutex and the counters tell
// the test when to look.
class Phone : public ZWServiceDelegate, public ZWSessionDelegate {
public:
    bool serviceStartSessionError(const ZWServiceRef&, const ZWSessionRef& session, KQErrorRef*) override {
        // The pointer shares ownership with the test's own shared_ptr and points at this object.
        // It needs self to be set before a session starts; with an empty self it would own
        // nothing.
        session->setDelegate(std::shared_ptr<ZWSessionDelegate>(self.lock(), this));
        session->setPerMessageTimeout(20);
        return true;
    }
    void serviceSessionEndedError(const ZWServiceRef&, const ZWSessionRef& session, const KQErrorRef& error) override {
        {
            // The end is recorded under the lock and signalled after it is released, so a woken
            // test finds the entry and does not run into a held mutex.
            std::lock_guard lock(mutex);
            ends.emplace_back(session->isSending(), error ? error->code() : 0);
        }
        ended.signal();
    }
    void serviceDidPairDevice(const ZWServiceRef&) override { paired.signal(); }

    int32_t syncSessionEnqueueChangesError(const ZWSessionRef&, const ZWEnqueueBlock& enqueue, KQErrorRef*) override {
        // next moves on only when enqueue takes the change, so a refused one is the first offered
        // on the next call.
        std::lock_guard lock(mutex);
        while (next < toSend.size() && enqueue(toSend[next])) ++next;
        return next < toSend.size() ? ZWEnqueueChangesResultMore : ZWEnqueueChangesResultDone;
    }
    void syncSessionApplyChangesCompletion(const ZWSessionRef&, const std::vector<ZWChangeRef>& changes,
                                           ZWCompletion completion) override {
        {
            std::lock_guard lock(mutex);
            for (const auto& c : changes) applied.push_back(std::static_pointer_cast<ZWPlainChange>(c));
        }
        completion(true, nullptr);
    }

    // Weak, because a shared pointer to itself would keep the object alive for good.
    std::weak_ptr<Phone> self;
    std::mutex mutex;
    std::vector<ZWChangeRef> toSend;
    size_t next = 0;
    std::vector<std::shared_ptr<ZWPlainChange>> applied;
    std::vector<std::pair<bool, int64_t>> ends;
    KQSignalCounter ended;
    KQSignalCounter paired;
};

class CompanionSyncIntegrationTest : public KQIntegrationTest {
protected:
    void TearDown() override {
        service.reset();
        kq::detail::QLXLinkRecord::shared().reset();
        KQIntegrationTest::TearDown();
    }
    std::shared_ptr<Phone> phone = std::make_shared<Phone>();
    ZWServiceRef service;
};

TEST_F(CompanionSyncIntegrationTest, SessionsCrossToTheSimulatedWatchAndBack) {
    startSimulator({{"CompanionSyncServices", KQArray{kService}}});
    phone->self = phone;
    service = ZWService::initWithServicePriorityAsMasterStoreOptions(kService, 0, true);
    service->setDelegateQueue(phone, KQQueue::serial("phone"));
    grantEntitlements({{"com.orvane.private.devicelink.services", KQArray{kService}}});
    ASSERT_TRUE(QLXSocketLink::install({kService}));
    // resume needs a paired watch, so the test waits for the pairing before it calls it.
    ASSERT_TRUE(phone->paired.waitFor(1));
    KQErrorRef error;
    ASSERT_TRUE(service->resume(&error));

    // The list is filled without the mutex, before the service is told that there is anything to
    // send.
    for (int i = 1; i <= 6; ++i)
        phone->toSend.push_back(std::make_shared<ZWPlainChange>("c" + std::to_string(i), ZWChangeTypeUpdate,
                                                                bytesOf("bytes " + std::to_string(i))));
    service->setHasChangesAvailable();
    ASSERT_TRUE(phone->ended.waitFor(1));
    auto status = simulator({{"op", "companionSync"}, {"service", kService}});
    ASSERT_TRUE(status && status->get("ok").boolValue());
    KQArray sessions = status->get("sessions").arrayValue();
    // Stops the test on a wrong count, as the next line indexes the first session.
    ASSERT_EQ(sessions.count(), 1u);
    KQArray changes = sessions[0].dictionaryValue().get("changes").arrayValue();
    ASSERT_EQ(changes.count(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(changes[i].dictionaryValue().get("identifier").stringValue(), "c" + std::to_string(i + 1));
        EXPECT_EQ(changes[i].dictionaryValue().get("bytes").dataValue(), bytesOf("bytes " + std::to_string(i + 1)));
    }

    KQArray incoming{KQDictionary{{"type", int64_t(ZWChangeTypeAdd)}, {"identifier", "w1"}, {"bytes", bytesOf("one")}},
                     KQDictionary{{"type", int64_t(ZWChangeTypeDelete)}, {"identifier", "w2"}, {"bytes", bytesOf("two")}}};
    auto opened = simulator({{"op", "companionSyncOpen"}, {"service", kService}, {"changes", incoming}});
    ASSERT_TRUE(opened && opened->get("ok").boolValue());
    // The counter also includes the end of the sending session, so 2 means one more end.
    ASSERT_TRUE(phone->ended.waitFor(2));
    std::lock_guard lock(phone->mutex);
    // Each pair is direction and code: first the session the phone sent, then the one it received,
    // both ended without an error.
    EXPECT_EQ(phone->ends, (std::vector<std::pair<bool, int64_t>>{{true, 0}, {false, 0}}));
    ASSERT_EQ(phone->applied.size(), 2u);
    EXPECT_EQ(phone->applied[0]->objectIdentifier(), "w1");
    EXPECT_EQ(phone->applied[1]->bytes(), bytesOf("two"));
    EXPECT_EQ(phone->applied[1]->changeType(), ZWChangeTypeDelete);
}

}  // namespace
