#include "pass-agent/remoteadmin/tests/RemoteAdminTestFixture.h"

namespace {

using namespace remoteadmin_test;

using RemoteAdminDeathTest = RemoteAdminTest;

TEST_F(RemoteAdminDeathTest, NilDatabaseAbortsWithTheAssertionText) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setAssertionsThrow(false);
    EXPECT_DEATH(
        {
            log().setEcho(true);
            QAFRemoteAdminConnectionServiceAgent::initWithCompanionPaymentPassDatabase(nullptr);
        },
        "Error: \\*\\*\\* QAFAssertion failure in QAFRemoteAdminConnectionServiceAgent, .*"
        "\\(reason: Nil companion payment pass DB passed to -\\[QAFRemoteAdminConnectionServiceAgent "
                 "initWithCompanionPaymentPassDatabase\\]");
    setAssertionsThrow(true);
}

TEST_F(RemoteAdminTest, ConstructionMakesTheTargetDeviceServiceQueuesAndLockObserver) {
    EXPECT_EQ(agent->companionPaymentPassDatabase(), database);
    ASSERT_TRUE(agent->targetDevice());
    EXPECT_EQ(agent->targetDevice()->delegate().get(),
              static_cast<QAFPaymentWebServiceCompanionTargetDeviceDelegate*>(agent.get()));
    EXPECT_EQ(agent->targetDevice()->responseQueue(), KQQueue::main());
    ASSERT_TRUE(agent->webService());
    EXPECT_EQ(agent->webService()->targetDevice(), agent->targetDevice());
    EXPECT_EQ(agent->remoteAdminService()->serviceName(), QAFRemoteAdminConnServiceName);
    EXPECT_EQ(agent->remoteAdminQueue()->label(), QAFRemoteAdminQueueLabel);
    EXPECT_EQ(agent->secureElementAppletsQueue()->label(), QAFSecureElementAppletsQueueLabel);
    EXPECT_EQ(agent->domainAccessor()->domain(), QAFDefaultsDomain);
    EXPECT_TRUE(KQKelpra::isValid(agent->lockStateToken()));
}

// After an unpair the registry keeps the watch's record, neither paired nor active: there is no watch's
// synced domain to bind to.
class RemoteAdminAfterUnpairTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        QAFRemoteAdminTaskFacility::setShared(std::make_shared<QAFRemoteAdminTaskFacility>());
        VXTestRegistryDevice record;
        record.paired = false;
        record.active = false;
        registry = VXTestRegistry::initListeningWithDevice(record);
    }
    void TearDown() override {
        QAFRemoteAdminTaskFacility::setShared(nullptr);
        registry.reset();
        KQTestEnvironment::TearDown();
    }
    std::shared_ptr<VXTestRegistry> registry;
};

TEST_F(RemoteAdminAfterUnpairTest, WithoutAnActiveWatchTheAgentStartsReadsNoFlagAndStoresNone) {
    auto agent = QAFRemoteAdminConnectionServiceAgent::initWithCompanionPaymentPassDatabase(QAWCompanionPaymentPassDatabase::init());
    runUntilIdle();
    ASSERT_TRUE(agent->domainAccessor());
    EXPECT_EQ(agent->domainAccessor()->domain(), QAFDefaultsDomain);
    // No registration in the context: marked complete, into nowhere, so the next start checks again.
    EXPECT_EQ(log().count("Notice: Brennock reregister complete"), 1u);
    EXPECT_FALSE(agent->domainAccessor()->boolForKey(QAFPerformedBrennockRegistrationIfNeededKey));
}

TEST_F(RemoteAdminTest, RetiredRequestsAreLoggedAndNeverAnsweredOtherTypesAreUnhandled) {
    for (uint16_t type : {QAFRemoteAdminPerformRequestType, QAFRemoteAdminAvailabilityRequestType}) {
        const size_t before = log().count("Error: No longer implemented!");
        peer->sendProtobuf(type, KQData{0x0a, 0x01, 0x41}, false, {}, true);
        runUntilIdle();
        EXPECT_EQ(log().count("Error: No longer implemented!"), before + 1) << type;
    }
    peer->sendProtobuf(7, KQData{});
    runUntilIdle();
    EXPECT_EQ(log().count("Error: QLX service incoming unhandled protobuf:"), 1u);
    EXPECT_EQ(log().count("Error: No longer implemented!"), 2u);
    EXPECT_TRUE(peer->received().empty());
}

TEST_F(RemoteAdminTest, TeardownRemovesTheDelegateAndCancelsTheLockToken) {
    const int32_t token = agent->lockStateToken();
    agent.reset();
    EXPECT_FALSE(KQKelpra::isValid(token));
    // With no delegate left an incoming request is not handled any more.
    peer->sendProtobuf(QAFRemoteAdminPerformRequestType, KQData{});
    runUntilIdle();
    EXPECT_EQ(log().count("Error: No longer implemented!"), 0u);
}

TEST_F(RemoteAdminTest, TransactionsAreSavedAndReportedOnlyWhenTheyChanged) {
    auto db = QAFTrovikDatabase::sharedDatabase();
    agent->handlePaymentTransactionsAppletStatesForUniqueIDs(KQArray{transaction("T1", 5), transaction("T2", 7)}, {},
                                                             {"P1", "P2"});
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"transaction P1 T1", "transaction P2 T2"}));
    ASSERT_TRUE(db->transactionWithIdentifier("T1"));
    EXPECT_EQ((*db->transactionWithIdentifier("T1"))[QAFTransactionPaymentCredentialTypeKey], KQValue(int64_t(103)));
    EXPECT_EQ(db->passUniqueIDForTransactionWithIdentifier("T2"), "P2");

    delegate->calls.clear();
    // T1 again as stored, T2 with a new amount.
    agent->handlePaymentTransactionsAppletStatesForUniqueIDs(KQArray{transaction("T1", 5), transaction("T2", 9)}, {},
                                                             {"P1", "P2"});
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"transaction P2 T2"}));
    EXPECT_EQ((*db->transactionWithIdentifier("T2"))["amount"], KQValue(int64_t(9)));
    EXPECT_EQ(db->transactionsForPassWithUniqueID("P2").count(), 1u);
}

TEST_F(RemoteAdminTest, UnequalTransactionAndIDListsStopAtTheShorterAndLogAnError) {
    struct Case {
        KQArray transactions;
        std::vector<std::string> uniqueIDs;
        std::vector<std::string> reported;
    };
    const std::vector<Case> cases = {
        {KQArray{transaction("A", 1), transaction("B", 2)}, {"P1"}, {"transaction P1 A"}},
        {KQArray{transaction("C", 1)}, {"P1", "P2"}, {"transaction P1 C"}},
    };
    for (const auto& c : cases) {
        delegate->calls.clear();
        const size_t errors = log().count("Error: Got ");
        agent->handlePaymentTransactionsAppletStatesForUniqueIDs(c.transactions, {}, c.uniqueIDs);
        EXPECT_EQ(delegate->calls, c.reported);
        EXPECT_EQ(log().count("Error: Got "), errors + 1);
    }
}

TEST_F(RemoteAdminTest, AppletStatesBalancesAndRemovalsReachTheDelegate) {
    agent->handlePaymentTransactionsAppletStatesForUniqueIDs(
        {}, KQDictionary{{"P1", KQDictionary{{"balance", int64_t(3)}}}, {"P2", KQDictionary{{"balance", int64_t(4)}}}},
        {});
    agent->handleAppletStateForUniqueID(KQDictionary{{"balance", int64_t(5)}}, "P3");
    agent->handleAppletStateForUniqueID(KQDictionary{{"balance", int64_t(6)}}, "");
    agent->handleBalanceUpdateForUniqueID(KQArray{int64_t(1), int64_t(2)}, "P1");
    agent->handleBalanceUpdateForUniqueID(KQArray{int64_t(1)}, "");
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"transit P1 3", "transit P2 4", "transit P3 5", "balances P1 2"}));

    delegate->calls.clear();
    agent->handlePaymentTransactionsAppletStatesForUniqueIDs(KQArray{transaction("T1", 5)}, {}, {"P1"});
    delegate->calls.clear();
    agent->handleRemoveTransactionsWithIdentifiers({"unknown", "T1"});
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"removed P1 T1"}));
    EXPECT_FALSE(QAFTrovikDatabase::sharedDatabase()->transactionWithIdentifier("T1"));
}

TEST_F(RemoteAdminTest, PreferredApplicationIsSetOnlyForAKnownPass) {
    auto db = QAFTrovikDatabase::sharedDatabase();
    auto pass = QKPaymentPass::init();
    pass->uniqueID = "P1";
    pass->devicePaymentApplications = KQArray{KQDictionary{{"applicationIdentifier", "A1"}}, KQDictionary{{"applicationIdentifier", "A2"}}};
    ASSERT_TRUE(db->savePassIsLocalPass(pass, false));
    agent->handlePreferredAIDForPassWithUniqueID("A2", "P1");
    EXPECT_EQ(db->preferredPaymentApplicationForPaymentPass(pass), "A2");
    agent->handlePreferredAIDForPassWithUniqueID("A1", "unknown");
    EXPECT_EQ(db->preferredPaymentApplicationForPaymentPass(pass), "A2");
}

TEST_F(RemoteAdminTest, PaymentOptionDefaultsWaitWhileLockedAndGoOutOnceAtTheNextUnlockedNotification) {
    KQDeviceTesting::setDeviceLockState(KQLockState::kLocked);
    runUntilIdle();
    agent->sendPaymentOptionsDefaultsToWatch();
    EXPECT_TRUE(targetCalls().empty());
    EXPECT_TRUE(agent->domainAccessor()->boolForKey(QAFNeedsPaymentOptionsDefault));
    EXPECT_TRUE(log().contains("Warning: Device is locked; not sending transaction defaults to watch"));

    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    runUntilIdle();
    EXPECT_EQ(targetCalls(), (std::vector<std::string>{"sendPaymentOptionsDefaultsToWatch"}));
    EXPECT_FALSE(agent->domainAccessor()->boolForKey(QAFNeedsPaymentOptionsDefault));

    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    runUntilIdle();
    EXPECT_EQ(targetCalls().size(), 1u);
    agent->handlePaymentOptionsDefaultsChanged();
    EXPECT_EQ(targetCalls().size(), 2u);
}

TEST_F(RemoteAdminTest, PassThroughRequestsReachTheTargetDeviceWithTheirCompletions) {
    auto target = agent->targetDevice();
    target->_setAnswer("markAllAppletsForDeletion", {false, KQError::errorWithDomain("D", 4), {}});
    target->_setAnswer("handlePendingRemovalOfPass", {false, nullptr, {}});
    std::vector<std::string> completions;
    agent->retrieveTransactionsForPassWithUniqueID("P1");
    agent->handleDeletePaymentTransactionWithIdentifierPassUniqueIdentifier("T1", "P1");
    agent->markAllAppletsForDeletionWithCompletion([&](bool ok, KQErrorRef error) {
        completions.push_back(std::string("mark ") + (ok ? "YES " : "NO ") + std::to_string(error ? error->code() : 0));
    });
    agent->handleDeletionForPaymentPassWithUniqueIDCompletion("P1", [&](bool ok) {
        completions.push_back(std::string("removal ") + (ok ? "YES" : "NO"));
    });
    agent->handlePreferredAIDForPassWithUniqueIDCompletion("A1", "P1", [&](bool ok) {
        completions.push_back(std::string("aid ") + (ok ? "YES" : "NO"));
    });
    agent->handleCompanionPeerPaymentRegistration();
    agent->dumpRemoteLogsWithCompletion([&] { completions.push_back("dump"); });
    agent->dumpRemoteLogsWithCompletion(nullptr);
    agent->sendWebServiceContextToWatch();
    agent->showPaymentSetupForAppDisplayName("Shop");
    agent->checkCompanionPeerPaymentRegistrationState();
    runUntilIdle();
    const auto calls = targetCalls();
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.end() - 1),
              (std::vector<std::string>{"retrieveTransactionsForPassWithUniqueID P1", "handleDeletePaymentTransaction T1 P1",
                                        "markAllAppletsForDeletion", "handlePendingRemovalOfPass P1",
                                        "handlePreferredAID A1 P1", "handleCompanionPeerPaymentRegistration", "dumpLogs",
                                        "dumpLogs"}));
    EXPECT_EQ(calls.back().rfind("sendWebServiceContextToWatch", 0), 0u);
    EXPECT_EQ(completions, (std::vector<std::string>{"mark NO 4", "removal NO", "aid YES", "dump"}));
    EXPECT_EQ(log().count("Notice: Dump remote logs command complete (success 1 error (null))"), 2u);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"setup Shop", "checkPeerPayment"}));
}

TEST_F(RemoteAdminTest, AConsistencyCheckStartsOnlyWithSecureElementIDsAndCards) {
    struct Case {
        const char* name;
        KQArray seids;
        KQErrorRef cardError;
        bool success;
        std::vector<std::string> checker;
    };
    const std::vector<Case> cases = {
        {"no SEIDs", KQArray{}, nullptr, false, {"rescheduleWithBackoff"}},
        {"card query fails", KQArray{"SE-1"}, KQError::errorWithDomain("QLX", 3), false, {"rescheduleWithBackoff"}},
        {"started", KQArray{"SE-1"}, nullptr, true, {"start"}},
    };
    for (const auto& c : cases) {
        QKSecureElementConsistencyChecker::_clearJournal();
        log().clear();
        registry->setProperty(watch, QAFDevicePropertySecureElementIdentifiers, c.seids);
        agent->targetDevice()->_setAnswer("secureElementCards", {true, c.cardError, KQArray{"applet-1", "applet-2"}});
        std::vector<std::string> outcomes;
        agent->performConsistencyCheckWithCompletion([&](bool ok, KQErrorRef error) {
            outcomes.push_back(std::string(ok ? "YES " : "NO ") + (error ? error->domain() : "nil"));
        });
        runUntilIdle();
        EXPECT_EQ(outcomes, (std::vector<std::string>{std::string(c.success ? "YES " : "NO ") +
                                                       (c.cardError ? "QLX" : "nil")}))
            << c.name;
        EXPECT_EQ(QKSecureElementConsistencyChecker::_journal(), c.checker) << c.name;
        EXPECT_EQ(log().contains("Error: Do not have SEIDs; not performing consistency check!"), c.seids.empty()) << c.name;
        if (c.success) {
            EXPECT_EQ(agent->secureElementApplets(), (KQArray{"applet-1", "applet-2"}));
            EXPECT_EQ(agent->secureElementCards(), agent->secureElementApplets());
            EXPECT_EQ(agent->secureElementIDs(), std::vector<std::string>{"SE-1"});
            EXPECT_TRUE(log().contains("Notice: Consistency check completed"));
        } else {
            EXPECT_TRUE(agent->secureElementApplets().empty()) << c.name;
        }
    }
    // The client's form completes whatever the outcome.
    registry->setProperty(watch, QAFDevicePropertySecureElementIdentifiers, KQArray{});
    int completed = 0;
    agent->initiateConsistencyCheckWithCompletion([&] { ++completed; });
    agent->initiateConsistencyCheckWithCompletion(nullptr);
    runUntilIdle();
    EXPECT_EQ(completed, 1);
}

TEST_F(RemoteAdminTest, PaymentApplicationsAreThoseOfPaymentPassesOnTheCheckedSecureElements) {
    ASSERT_TRUE(savePaymentPass("P1", 1, KQArray{KQDictionary{{"applicationIdentifier", "A1"}, {"secureElementIdentifier", "SE-1"}},
                                      KQDictionary{{"applicationIdentifier", "A2"}, {"secureElementIdentifier", "SE-9"}}}));
    savePaymentPass("P2", 0, KQArray{KQDictionary{{"applicationIdentifier", "A3"}, {"secureElementIdentifier", "SE-1"}}});
    registry->setProperty(watch, QAFDevicePropertySecureElementIdentifiers, KQArray{"SE-1"});
    agent->performConsistencyCheckWithCompletion(nullptr);
    runUntilIdle();
    std::vector<std::string> passes;
    for (const auto& pass : agent->paymentPasses()) passes.push_back(pass->uniqueID);
    EXPECT_EQ(passes, std::vector<std::string>{"P1"});
    EXPECT_EQ(agent->paymentApplications(),
              (KQArray{KQDictionary{{"applicationIdentifier", "A1"}, {"secureElementIdentifier", "SE-1"}}}));
}

TEST_F(RemoteAdminTest, AStartedCheckerReachesTheWatchThroughTheAgentFromItsOwnQueue) {
    ASSERT_TRUE(savePaymentPass("P1", 1, KQArray{KQDictionary{{"applicationIdentifier", "A1"}, {"secureElementIdentifier", "SE-1"}}}));
    registry->setProperty(watch, QAFDevicePropertySecureElementIdentifiers, KQArray{"SE-1"});
    agent->targetDevice()->_setAnswer("secureElementCards", {true, nullptr, KQArray{"applet-1"}});
    agent->webService()->setContext(KQDictionary{{QKPaymentWebServiceContextTSMPushTopicsKey, KQArray{"t1"}}});
    agent->webService()->setConsistencyCheckBackoffLevel(4);
    QKSecureElementConsistencyChecker::_setDelegateRequests(
        {"secureElementApplets", "paymentPasses", "paymentApplications", "synchronizeWithTSM", "deleteCardsWithAIDs A1",
         "scheduleConsistencyCheck 3600 YES"});
    const KQDate start = KQDate::now();
    std::optional<bool> outcome;
    agent->performConsistencyCheckWithCompletion([&](bool ok, KQErrorRef) { outcome = ok; });
    runUntilIdle();
    EXPECT_EQ(outcome, std::optional<bool>(true));
    EXPECT_EQ(QKSecureElementConsistencyChecker::_journal(),
              (std::vector<std::string>{"start", "delegate secureElementApplets 1", "delegate paymentPasses 1",
                                        "delegate paymentApplications 1", "delegate synchronizeWithTSM YES",
                                        "delegate deleteCardsWithAIDs A1 YES", "delegate scheduleConsistencyCheck 3600 YES"}));
    EXPECT_EQ(targetCalls(), (std::vector<std::string>{"secureElementCards", "queueConnectionToTrustedServiceManager t1",
                                                       "secureElementCards", "removeAIDsFromSecureElement A1"}));
    auto task = QAFRemoteAdminTaskFacility::shared()->copyTask(QAFRemoteAdminTaskClientName, QAFConsistencyCheckTaskIdentifier);
    ASSERT_TRUE(task);
    EXPECT_DOUBLE_EQ(task->startDate.timeIntervalSinceDate(start), 3600);
    EXPECT_EQ(task->requiredPluggedInSeconds, 5);
    EXPECT_EQ(agent->webService()->context()[QKPaymentWebServiceContextPrimaryRegionKey].dictionaryValue()
                  [QKPaymentWebServiceRegionConsistencyCheckBackoffLevelKey],
              KQValue(int64_t(0)));
}

// Runs a blocking checker request off the main queue, as the checker does.
template <class F>
std::optional<bool> offMain(F request, const std::function<void()>& drive) {
    auto result = std::make_shared<std::optional<bool>>();
    KQQueue::serial("checker")->async([result, request] { *result = request(); });
    drive();
    return *result;
}

TEST_F(RemoteAdminTest, TSMSynchronisationTriesEveryTopicThenRefreshesTheCards) {
    auto target = agent->targetDevice();
    target->_setAnswer("secureElementCards", {true, nullptr, KQArray{"applet-1"}});
    EXPECT_EQ(offMain([&] { return agent->synchronizeWithTSM(); }, [&] { runUntilIdle(); }), true);
    EXPECT_EQ(target->journal(), std::vector<std::string>{"secureElementCards"});
    EXPECT_EQ(agent->secureElementApplets(), KQArray{"applet-1"});

    agent->webService()->setContext(KQDictionary{{QKPaymentWebServiceContextTSMPushTopicsKey, KQArray{"t1", "t2"}}});
    target->_setAnswer("queueConnectionToTrustedServiceManager t1", {false, nullptr, {}});
    // A card query without cards keeps the list.
    target->_setAnswer("secureElementCards", {true, nullptr, KQArray{}});
    EXPECT_EQ(offMain([&] { return agent->synchronizeWithTSM(); }, [&] { runUntilIdle(); }), false);
    const auto calls = target->journal();
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 1, calls.end()),
              (std::vector<std::string>{"queueConnectionToTrustedServiceManager t1",
                                        "queueConnectionToTrustedServiceManager t2", "secureElementCards"}));
    EXPECT_TRUE(log().contains("Notice: overall TSM sync success 0"));
    EXPECT_EQ(agent->secureElementApplets(), KQArray{"applet-1"});
}

TEST_F(RemoteAdminTest, ASilentWatchEndsTheBlockingRequestsWithNoAfterTheTimeOut) {
    auto target = agent->targetDevice();
    EXPECT_EQ(offMain([&] { return agent->deleteCardsWithAIDs({"A1", "A2"}); }, [&] { runUntilIdle(); }), true);
    EXPECT_EQ(target->journal(), std::vector<std::string>{"removeAIDsFromSecureElement A1 A2"});
    EXPECT_TRUE(log().contains("Notice: Delete cards with AIDs success 1 error (null)"));

    target->_setAnswer("secureElementCards", {true, nullptr, {}, true});
    target->_setAnswer("removeAIDsFromSecureElement", {true, nullptr, {}, true});
    struct Case {
        std::optional<double> setting;
        double expected;
    };
    for (const Case c : {Case{std::nullopt, 300}, Case{20, 20}}) {
        if (c.setting) KQPreferences::sharedInstance()->setValueForKey(QAFDefaultsDomain, QAFTargetDeviceWaitTimeoutKey, *c.setting);
        for (int request = 0; request < 2; ++request) {
            auto result = std::make_shared<std::optional<bool>>();
            KQQueue::serial("checker")->async([&, result, request] {
                *result = request == 0 ? agent->synchronizeWithTSM() : agent->deleteCardsWithAIDs({"A3"});
            });
            advance(c.expected - 1);
            EXPECT_FALSE(result->has_value()) << c.expected;
            advance(2);
            EXPECT_EQ(*result, std::optional<bool>(false)) << c.expected;
        }
        const std::string seconds = std::to_string(int64_t(c.expected));
        EXPECT_TRUE(log().contains("Error: TSM synchronisation timed out after " + seconds + " s"));
        EXPECT_TRUE(log().contains("Error: Deleting cards timed out after " + seconds + " s"));
    }
}

std::optional<QAFRemoteAdminTask> scheduledCheck() {
    return QAFRemoteAdminTaskFacility::shared()->copyTask(QAFRemoteAdminTaskClientName, QAFConsistencyCheckTaskIdentifier);
}

TEST_F(RemoteAdminTest, ConsistencyChecksAreScheduledAtConstructionOnDatabaseChangesAndAfterEachRun) {
    // An empty database schedules nothing at construction.
    EXPECT_FALSE(scheduledCheck());
    const KQDate start = KQDate::now();
    auto setLevel = [&](int64_t level) {
        agent->webService()->setContext(KQDictionary{
            {QKPaymentWebServiceContextPrimaryRegionKey, KQDictionary{{QKPaymentWebServiceRegionConsistencyCheckBackoffLevelKey, level}}}});
    };
    auto level = [&] {
        return agent->webService()->context()[QKPaymentWebServiceContextPrimaryRegionKey].dictionaryValue()
            [QKPaymentWebServiceRegionConsistencyCheckBackoffLevelKey];
    };
    setLevel(3);
    database->_postPaymentPassDatabaseChanged();
    runUntilIdle();
    ASSERT_TRUE(scheduledCheck());
    EXPECT_DOUBLE_EQ(scheduledCheck()->startDate.timeIntervalSinceDate(start), 180);
    EXPECT_EQ(scheduledCheck()->requiredPluggedInSeconds, 0);
    EXPECT_TRUE(scheduledCheck()->networkRequired && scheduledCheck()->cellularAllowed);
    EXPECT_EQ(level(), KQValue(int64_t(0)));

    // A task without network does nothing; one with network schedules the next a day ahead on the charger, then checks.
    setLevel(2);
    ASSERT_TRUE(QAFRemoteAdminTaskFacility::shared()->deliver(QAFRemoteAdminTaskClientName, QAFConsistencyCheckTaskIdentifier, false));
    runUntilIdle();
    EXPECT_FALSE(scheduledCheck());
    EXPECT_TRUE(agent->targetDevice()->journal().empty());
    agent->scheduleConsistencyCheckPluggedIn(start, false);
    runUntilIdle();
    setLevel(2);
    ASSERT_TRUE(QAFRemoteAdminTaskFacility::shared()->deliver(QAFRemoteAdminTaskClientName, QAFConsistencyCheckTaskIdentifier));
    runUntilIdle();
    EXPECT_TRUE(log().contains("Notice: Handling background task: ConsistencyCheck"));
    ASSERT_TRUE(scheduledCheck());
    EXPECT_DOUBLE_EQ(scheduledCheck()->startDate.timeIntervalSinceDate(start), 86400);
    EXPECT_EQ(scheduledCheck()->requiredPluggedInSeconds, 5);
    EXPECT_EQ(level(), KQValue(int64_t(2)));
    EXPECT_EQ(agent->targetDevice()->journal(), std::vector<std::string>{"secureElementCards"});

    // A standalone watch gets no check, and loses the one it had.
    registry->setProperty(watch, QAFDevicePropertyPassesStandalone, true);
    agent->scheduleConsistencyCheckPluggedIn(start, false);
    runUntilIdle();
    EXPECT_FALSE(scheduledCheck());
    EXPECT_TRUE(log().contains("Warning: Not scheduling consistency check for "));
}

TEST_F(RemoteAdminTest, AnAgentForADatabaseWithPassesSchedulesACheckOnlyWhenNoneIsScheduled) {
    ASSERT_TRUE(savePaymentPass("P1"));
    QAFRemoteAdminTaskFacility::shared()->removeTask(QAFRemoteAdminTaskClientName, QAFConsistencyCheckTaskIdentifier);
    const KQDate start = KQDate::now();
    auto second = QAFRemoteAdminConnectionServiceAgent::initWithCompanionPaymentPassDatabase(database);
    runUntilIdle();
    // With passes held the background session starts at once; the empty database's agent started none.
    EXPECT_EQ(second->webService()->journal(),
              std::vector<std::string>{std::string("startBackgroundURLSession ") + QAFBackgroundSessionIdentifier});
    EXPECT_TRUE(agent->webService()->journal().empty());
    ASSERT_TRUE(scheduledCheck());
    EXPECT_DOUBLE_EQ(scheduledCheck()->startDate.timeIntervalSinceDate(start), 600);
    EXPECT_EQ(log().count("Warning: No consistency check background task; scheduling one for "), 1u);
    auto third = QAFRemoteAdminConnectionServiceAgent::initWithCompanionPaymentPassDatabase(database);
    runUntilIdle();
    EXPECT_EQ(log().count("Warning: No consistency check background task; scheduling one for "), 1u);
    EXPECT_DOUBLE_EQ(scheduledCheck()->startDate.timeIntervalSinceDate(start), 600);
}

TEST_F(RemoteAdminTest, ANewAuthorisationRandomNeedsProtectedDataAndAnEmptyDatabase) {
    auto answer = [&] {
        std::optional<bool> result;
        agent->setNewAuthRandom([&](bool ok) { result = ok; });
        agent->setNewAuthRandom(nullptr);
        return result;
    };
    EXPECT_EQ(answer(), std::optional<bool>(true));
    KQDeviceTesting::setLockedSinceBoot();
    EXPECT_EQ(answer(), std::optional<bool>(false));
    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    runUntilIdle();
    ASSERT_TRUE(savePaymentPass("P1"));
    EXPECT_EQ(answer(), std::optional<bool>(false));
}

}  // namespace
