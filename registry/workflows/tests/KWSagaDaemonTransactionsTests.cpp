#include "registry/workflows/KWSagaDaemonTransactions.h"

#include <gtest/gtest.h>

#include "platform/device/KQDeviceAnswers.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "registry-privileged/VXLaunchDaemon.h"
#include "registry/statemachine/VXRootCommander.h"
#include "registry/workflows/KWSagaServices.h"
#include "registry/workflows/tests/KWSagaFakes.h"
#include "registry/workflows/tests/KWSagaTransactionTestSupport.h"

namespace {

const KQUUID kStore = *KQUUID::initWithUUIDString("ABCDEF01-2345-4678-9ABC-DEF012345678");

class KWSagaDaemonTransactionsTest : public KWSagaTransactionTest {
protected:
    void SetUp() override {
        KWSagaTransactionTest::SetUp();
        KQDeviceTesting::setCapability(KQDeviceCapabilityWatchCompanion, true);
        KQQIPCTesting::setCurrentProcessIdentity(
            KQPeerIdentity::withBundleIdentifier("com.orvane.veskaregistryd", {{VXLaunchDaemonEntitlement, true}}));
        services->addServiceForName(VXRootCommander::init(), KWSagaServiceNameVXRootCommander);
    }
    void TearDown() override {
        if (daemon) daemon->stop();
        KWSagaTransactionUpdateTwinsync::setAdvisorForTesting(nullptr);
        KWSagaTransactionTest::TearDown();
    }

    static std::shared_ptr<KWRoutingSlipEntry> daemons(const std::string& name, bool enabled) {
        return entry(name, KWSagaTransactionSetDaemonsEnabled::kqClass(),
                     {{KWOperandSetDaemonsEnabled, KWSagaOperandNumber::initWithNumber(enabled)}});
    }
    static std::shared_ptr<KWRoutingSlipEntry> onStore(const std::string& name, const KQClass* cls) {
        return entry(name, cls, {{KWOperandVXDeviceIdentifier, KWSagaOperandUUID::initWithUUID(kStore)}});
    }
    size_t position(const std::string& text) {
        auto texts = log().texts();
        for (size_t i = 0; i < texts.size(); ++i) {
            if (texts[i].find(text) != std::string::npos) return i;
        }
        ADD_FAILURE() << "no log line with " << text;
        return texts.size();
    }
    static std::string on(const char* request) { return std::string(request) + " " + kStore.UUIDString(); }

    // Started by each test that wants the daemon to answer.
    std::shared_ptr<ScriptedPrivilegedDaemon> daemon;
};

TEST_F(KWSagaDaemonTransactionsTest, DisabledDaemonsAreEnabledAgainOnAWalkBackAndThenTheClassDMessagesRedelivered) {
    daemon = ScriptedPrivilegedDaemon::start();
    startDeviceLink();
    auto slip = run({daemons("disableDaemons", false), failing()});
    EXPECT_EQ(daemon->requests, (std::vector<std::string>{"disable", "enable"}));
    EXPECT_EQ(log().count("redelivery requested"), 1u);
    EXPECT_LT(position("privileged daemon got enable"), position("redelivery requested"));
    EXPECT_EQ(owner->completedRollbacks, (std::vector<std::string>{"fail", "disableDaemons"}));
    EXPECT_EQ(slip->state(), KWRoutingSlipState::Completed);
}

TEST_F(KWSagaDaemonTransactionsTest, RootCommanderErrorsNeverStopTheSlipAndEnablingNeedsNoClassDService) {
    struct Case {
        const char* name;
        bool daemonRuns;
        bool enable;
    };
    for (const Case& c : {Case{"the daemon is unreachable", false, false}, Case{"the daemon is unreachable, enabling", false, true},
                          Case{"the daemon answers an error", true, true}}) {
        SCOPED_TRACE(c.name);
        owner = KWTestSlipOwner::init();
        if (c.daemonRuns) {
            daemon = ScriptedPrivilegedDaemon::start();
            daemon->enableReply = KQError::make("com.orvane.test.privileged", 9);
        }
        auto step = daemons("enableDaemons", c.enable);
        auto slip = run({step, plain("after")});
        EXPECT_TRUE(step->errors().empty());
        EXPECT_FALSE(slip->didFail());
        EXPECT_EQ(owner->completedTransactions, (std::vector<std::string>{"enableDaemons", "after"}));
    }
    EXPECT_FALSE(log().contains("redelivery"));
}

TEST_F(KWSagaDaemonTransactionsTest, AFailedQuarantineRecordsItsErrorsAfterAskingToUnquarantine) {
    daemon = ScriptedPrivilegedDaemon::start();
    struct Case {
        const char* name;
        KQErrorRef unquarantineReply;
        size_t errors;
    };
    for (const Case& c : {Case{"unquarantine succeeds", nullptr, 1}, Case{"unquarantine fails too", KQError::make("b", 2), 2}}) {
        SCOPED_TRACE(c.name);
        owner = KWTestSlipOwner::init();
        daemon->requests.clear();
        daemon->quarantineReply = KQError::make("a", 1);
        daemon->unquarantineReply = c.unquarantineReply;
        auto quarantine = onStore("quarantine", KWSagaTransactionQuarantineFiles::kqClass());
        run({plain("before"), quarantine});
        EXPECT_EQ(daemon->requests, (std::vector<std::string>{on("quarantine"), on("unquarantine")}));
        ASSERT_EQ(quarantine->errors().size(), c.errors);
        EXPECT_TRUE(quarantine->errors()[0]->is("a", 1));
        if (c.errors == 2) {
            EXPECT_TRUE(quarantine->errors()[1]->is("b", 2));
        }
        EXPECT_EQ(owner->completedRollbacks, (std::vector<std::string>{"quarantine", "before"}));
    }
}

TEST_F(KWSagaDaemonTransactionsTest, ARollbackOfQuarantineUnquarantinesAndAFailureThereStillLetsTheWalkGoOn) {
    daemon = ScriptedPrivilegedDaemon::start();
    daemon->unquarantineReply = KQError::make("b", 2);
    auto quarantine = onStore("quarantine", KWSagaTransactionQuarantineFiles::kqClass());
    run({plain("first"), quarantine, failing()});
    EXPECT_EQ(daemon->requests, (std::vector<std::string>{on("quarantine"), on("unquarantine")}));
    ASSERT_EQ(quarantine->errors().size(), 1u);
    EXPECT_TRUE(quarantine->errors()[0]->is("b", 2));
    EXPECT_EQ(owner->completedRollbacks, (std::vector<std::string>{"fail", "quarantine", "first"}));
}

TEST_F(KWSagaDaemonTransactionsTest, DeleteAndTwinSyncDoTheirWorkAndRefuseToRollBack) {
    daemon = ScriptedPrivilegedDaemon::start();
    auto advisor = std::make_shared<FakeTwinSyncAdvisor>();
    KWSagaTransactionUpdateTwinsync::setAdvisorForTesting(advisor);
    auto remove = onStore("delete", KWSagaTransactionDeleteQuarantinedFiles::kqClass());
    auto twinsync = onStore("updateTwinsync", KWSagaTransactionUpdateTwinsync::kqClass());
    EXPECT_FALSE(KWSagaTransactionDeleteQuarantinedFiles::canRollback());
    EXPECT_FALSE(KWSagaTransactionUpdateTwinsync::canRollback());
    run({remove, twinsync, failing()});
    EXPECT_EQ(daemon->requests, (std::vector<std::string>{on("delete")}));
    EXPECT_EQ(advisor->calls, (std::vector<std::string>{"active " + kStore.UUIDString(), "refresh"}));
    for (const auto& [e, domain] : {std::pair{remove, KWSagaTransactionDeleteQuarantinedFilesErrorDomain},
                                    std::pair{twinsync, KWSagaTransactionUpdateTwinsyncErrorDomain}}) {
        SCOPED_TRACE(e->name());
        ASSERT_EQ(descriptions(e), (std::vector<std::string>{"Unable to rollback"}));
        EXPECT_TRUE(e->errors()[0]->is(domain, 0));
    }
    EXPECT_EQ(owner->completedRollbacks, (std::vector<std::string>{"fail", "updateTwinsync", "delete"}));
}

TEST_F(KWSagaDaemonTransactionsTest, StepsWithNothingToDoCompleteAtOnceBothWays) {
    for (const KQClass* cls : {KWSagaTransactionClearAppData::kqClass(), KWSagaTransactionWaitForSyncToStart::kqClass(),
                               KWSagaTransactionLoopraController::kqClass()}) {
        SCOPED_TRACE(cls->name());
        owner = KWTestSlipOwner::init();
        auto step = entry("step", cls, {{KWOperandShutdownLoopra, KWSagaOperandNumber::initWithNumber(true)}});
        auto slip = run({step, failing()});
        EXPECT_TRUE(step->errors().empty());
        EXPECT_EQ(owner->completedTransactions, (std::vector<std::string>{"step"}));
        EXPECT_EQ(owner->completedRollbacks, (std::vector<std::string>{"fail", "step"}));
        EXPECT_EQ(slip->state(), KWRoutingSlipState::Completed);
    }
    EXPECT_TRUE(log().contains("no KWLoopraController service"));
}

}  // namespace
