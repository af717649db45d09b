#pragma once

// The remote administration's test fixture: a paired watch on the test
// device link, the watch's payment-pass database and an agent on it.

#include <gtest/gtest.h>

#include "pass-agent/remoteadmin/QAFRemoteAdminConnectionServiceAgent.h"

#include "pass-agent/stores/QAWCompanionPaymentPassDatabase.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/device/KQLockState.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/passes/QAFDevices.h"
#include "platform/kits/passes/QKPassBundle.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/kits/passes/QAFTrovikDatabase.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/kits/passes/QKPass.h"
#include "platform/notify/KQKelpra.h"
#include "platform/testing/VXPairedWatchTest.h"

namespace remoteadmin_test {

// The companion agent's side: every report as one line.
class RecordingDelegate : public QAFRemoteAdminConnectionServiceAgentDelegate {
public:
    std::vector<std::string> calls;
    void paymentPassWithUniqueIdentifierDidReceiveTransaction(const std::string& uid, const KQDictionary& t) override {
        calls.push_back("transaction " + uid + " " + t["identifier"].stringValue());
    }
    void paymentPassWithUniqueIdentifierDidRemoveTransactionWithIdentifier(const std::string& uid,
                                                                           const std::string& identifier) override {
        calls.push_back("removed " + uid + " " + identifier);
    }
    void paymentPassWithUniqueIdentifierDidUpdateWithTransitAppletState(const std::string& uid,
                                                                        const KQDictionary& state) override {
        calls.push_back("transit " + uid + " " + state["balance"].description());
    }
    void paymentPassWithUniqueIdentifierDidUpdateWithBalances(const std::string& uid, const KQArray& b) override {
        calls.push_back("balances " + uid + " " + std::to_string(b.count()));
    }
    void didReceivePaymentSetupRequestForApplicationName(const std::string& name) override {
        calls.push_back("setup " + name);
    }
    void didReceiveCheckCompanionPeerPaymentState() override { calls.push_back("checkPeerPayment"); }
};

class RemoteAdminTest : public VXPairedWatchTest {
protected:
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        QAFRemoteAdminTaskFacility::setShared(std::make_shared<QAFRemoteAdminTaskFacility>());
        QKPaymentWebService::_resetResults();
        QKSecureElementConsistencyChecker::_clearJournal();
        link = QLXTestLink::install();
        link->pairWatch(watchDevice, QLXDeviceProperties{});
        peer = std::make_shared<QLXPeer>(QAFRemoteAdminConnServiceName);
        link->addPeer(watchDevice, peer);
        database = QAWCompanionPaymentPassDatabase::init();
        agent = QAFRemoteAdminConnectionServiceAgent::initWithCompanionPaymentPassDatabase(database);
        delegate = std::make_shared<RecordingDelegate>();
        agent->setDelegate(delegate);
        runUntilIdle();
    }
    void TearDown() override {
        agent.reset();
        database.reset();
        QAFRemoteAdminTaskFacility::setShared(nullptr);
        VXPairedWatchTest::TearDown();
    }
    std::vector<std::string> targetCalls() const { return agent->targetDevice()->journal(); }
    // Saves a pass into the companion payment-pass database; whether it was taken.
    bool savePaymentPass(const std::string& id, int64_t type = 1, KQArray applications = {}) {
        auto pass = QKPaymentPass::init();
        pass->uniqueID = id;
        pass->passType = type;
        pass->devicePaymentApplications = std::move(applications);
        const std::string folder = root() + "/incoming/" + id;
        KQFileManager::defaultManager()->createDirectoryAtPath(folder, true, {});
        bool saved = false;
        database->savePaymentPassAtURLWithUniqueIDCompletion(KQURL::fileURLWithPath(*QKPassWriteBundle(*pass, folder)), id,
                                                             [&](bool ok) { saved = ok; });
        runUntilIdle();
        return saved;
    }
    static KQDictionary transaction(const std::string& identifier, int64_t amount) {
        return KQDictionary{{"identifier", identifier}, {"amount", amount}};
    }

    KQUUID watchDevice = KQUUID::random();
    std::shared_ptr<QLXTestLink> link;
    std::shared_ptr<QLXPeer> peer;
    std::shared_ptr<QAWCompanionPaymentPassDatabase> database;
    std::shared_ptr<QAFRemoteAdminConnectionServiceAgent> agent;
    std::shared_ptr<RecordingDelegate> delegate;
};

}  // namespace remoteadmin_test
